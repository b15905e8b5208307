#include "core/riconciliazione.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Riconciliazione {

namespace {

// Upper case without accents, so "Società" in a record meets "SOCIETA" in a bank's text.
QString piega(const QString& testo)
{
    const QString scomposto = testo.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(scomposto.size());
    for (const QChar c : scomposto)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c.toUpper());
    return out;
}

// The words of a folded text; dots go first so that "S.R.L." is one word.
QStringList parole(const QString& piegato)
{
    QString t = piegato;
    t.remove(u'.');
    QStringList out;
    QString parola;
    for (const QChar c : std::as_const(t)) {
        if (c.isLetterOrNumber()) {
            parola.append(c);
        } else if (!parola.isEmpty()) {
            out.append(parola);
            parola.clear();
        }
    }
    if (!parola.isEmpty())
        out.append(parola);
    return out;
}

// The words that tell one counterparty from another: no legal forms, no particles.
QStringList paroleNome(const QString& nome)
{
    static const QSet<QString> forme = {QStringLiteral("SRL"),   QStringLiteral("SRLS"),  QStringLiteral("SPA"),
                                        QStringLiteral("SAS"),   QStringLiteral("SNC"),   QStringLiteral("SAPA"),
                                        QStringLiteral("SCARL"), QStringLiteral("SCRL"),  QStringLiteral("SCA"),
                                        QStringLiteral("COOP"),  QStringLiteral("ONLUS"), QStringLiteral("SOC"),
                                        QStringLiteral("DEL"),   QStringLiteral("DELLA"), QStringLiteral("DEI"),
                                        QStringLiteral("DEGLI")};
    QStringList out;
    for (const QString& p : parole(piega(nome)))
        if (p.size() >= 3 && !forme.contains(p) && !out.contains(p))
            out.append(p);
    return out;
}

bool anno(const QString& gruppo)
{
    if (gruppo.size() != 4)
        return false;
    const int n = gruppo.toInt();
    return n >= 1990 && n <= 2099;
}

// The digit groups of an invoice number without leading zeros and, when other
// groups are there, without the year: "2026/070" and "70-2026" are both {70}.
QSet<QString> nucleo(const QString& numero)
{
    static const QRegularExpression cifre(QStringLiteral("\\d+"));
    QStringList gruppi;
    for (auto it = cifre.globalMatch(numero); it.hasNext();) {
        QString g = it.next().captured();
        while (g.size() > 1 && g.front() == u'0')
            g.remove(0, 1);
        gruppi.append(g);
    }
    QSet<QString> out;
    for (const QString& g : std::as_const(gruppi))
        if (!anno(g))
            out.insert(g);
    if (out.isEmpty())
        for (const QString& g : std::as_const(gruppi))
            out.insert(g);
    return out;
}

// What the bank's text says of the payment: the invoice numbers after "FT",
// "FATT.", "FATTURA N." and the like, and the known counterparties it names.
struct Testo
{
    QList<QSet<QString>> numeri;
    QSet<int> nomi; // indices into Nomi
};

class Nomi
{
public:
    Nomi(const QList<ScadenzaFattura>& emesse, const QList<ScadenzaFattura>& passive)
    {
        for (const auto* lato : {&emesse, &passive})
            for (const ScadenzaFattura& f : *lato)
                indice(f.controparte());
    }

    // The counterparty's index, or -1 for a name with nothing to look for.
    int indice(const QString& controparte)
    {
        const QStringList p = paroleNome(controparte);
        if (p.isEmpty())
            return -1;
        const QString chiave = p.join(u' ');
        auto it = m_perChiave.constFind(chiave);
        if (it != m_perChiave.cend())
            return *it;
        const int i = int(m_parole.size());
        m_parole.append(p);
        m_perChiave.insert(chiave, i);
        for (const QString& w : p)
            m_perParola[w].append(i);
        return i;
    }

    Testo leggi(const QString& descrizione) const
    {
        Testo t;
        if (descrizione.isEmpty())
            return t;
        const QString piegato = piega(descrizione);
        static const QRegularExpression riferimento(
            QStringLiteral("(?<![A-Z0-9])(?:FATTURE|FATTURA|FATT|FAT|FTT|FT)(?![A-Z])[.:]?\\s*"
                           "(?:(?:NUMERO|NUM|NR|NO|N)(?![A-Z])[.:°]?\\s*)?(\\d+(?:\\s?[/-]\\s?\\d+)*)"));
        for (auto it = riferimento.globalMatch(piegato); it.hasNext();) {
            const QSet<QString> n = nucleo(it.next().captured(1));
            if (!n.isEmpty())
                t.numeri.append(n);
        }
        const QStringList lista = parole(piegato);
        const QSet<QString> presenti(lista.cbegin(), lista.cend());
        for (const QString& w : presenti) {
            const auto it = m_perParola.constFind(w);
            if (it == m_perParola.cend())
                continue;
            for (int i : *it) {
                const QStringList& p = m_parole.at(i);
                if (std::all_of(p.cbegin(), p.cend(), [&presenti](const QString& x) { return presenti.contains(x); }))
                    t.nomi.insert(i);
            }
        }
        return t;
    }

private:
    QList<QStringList> m_parole;
    QHash<QString, int> m_perChiave;
    QHash<QString, QList<int>> m_perParola;
};

// How an invoice stands against a movement's text: 3 number and name agree,
// 2 the number agrees, 1 the name agrees, 0 nothing said, -1 contradicted.
struct Firma
{
    QSet<QString> numero;
    int nome = -1;

    int accordo(const Testo& t) const
    {
        int punti = 0;
        if (!t.numeri.isEmpty() && !numero.isEmpty()) {
            const bool uguale = std::any_of(t.numeri.cbegin(), t.numeri.cend(),
                                            [this](const QSet<QString>& n) { return n.intersects(numero); });
            if (!uguale)
                return -1;
            punti += 2;
        }
        if (!t.nomi.isEmpty()) {
            if (nome < 0 || !t.nomi.contains(nome))
                return -1;
            punti += 1;
        }
        return punti;
    }
};

// The open invoices of one side sorted by total, so that a movement looks only
// at the totals within its tolerance instead of at every invoice.
class Indice
{
public:
    Indice(const QList<ScadenzaFattura>& fatture, Nomi& nomi) : m_fatture(fatture)
    {
        m_ordine.reserve(size_t(fatture.size()));
        m_firme.reserve(size_t(fatture.size()));
        for (qsizetype i = 0; i < fatture.size(); ++i) {
            const ScadenzaFattura& f = fatture.at(i);
            m_ordine.push_back({f.totale, int(i)});
            m_firme.push_back({nucleo(f.numero().value_or(QString())), nomi.indice(f.controparte())});
        }
        std::sort(m_ordine.begin(), m_ordine.end(), [](const Voce& a, const Voce& b) {
            return a.totale < b.totale || (a.totale == b.totale && a.posizione < b.posizione);
        });
        m_riservata.assign(size_t(fatture.size()), false);
    }

    void riserva(const QSet<QString>& ids)
    {
        for (qsizetype i = 0; i < m_fatture.size(); ++i)
            if (ids.contains(m_fatture.at(i).id()))
                m_riservata[size_t(i)] = true;
    }

    // The position in the list of the best candidate whose agreement with the
    // text is at least `minimo`, or -1. Agreement first, then the nearest date.
    int migliore(const MovimentoBancario& m, const Testo& testo, int minimo, double tolleranza, int finestra) const
    {
        const double importo = std::abs(m.importo);
        const double margine = tolleranza + 0.0001;
        auto it = std::lower_bound(m_ordine.begin(), m_ordine.end(), importo - margine,
                                   [](const Voce& v, double x) { return v.totale < x; });
        const QDate giorno = m.data.date();
        int scelta = -1;
        int accordo = 0;
        qint64 distanza = 0;
        for (; it != m_ordine.end() && it->totale <= importo + margine; ++it) {
            if (m_riservata[size_t(it->posizione)] || std::abs(it->totale - importo) > margine)
                continue;
            const qint64 giorni = m_fatture.at(it->posizione).data.date().daysTo(giorno);
            if (giorni < -kGiorniPrima || giorni > finestra)
                continue;
            const int a = m_firme[size_t(it->posizione)].accordo(testo);
            if (a < minimo)
                continue;
            const qint64 d = std::abs(giorni);
            // On equal agreement and distance the first in list order wins.
            if (scelta < 0 || a > accordo ||
                (a == accordo && (d < distanza || (d == distanza && it->posizione < scelta)))) {
                scelta = it->posizione;
                accordo = a;
                distanza = d;
            }
        }
        return scelta;
    }

    void riserva(int posizione) { m_riservata[size_t(posizione)] = true; }
    const ScadenzaFattura& fattura(int posizione) const { return m_fatture.at(posizione); }

private:
    struct Voce
    {
        double totale;
        int posizione;
    };
    const QList<ScadenzaFattura>& m_fatture;
    std::vector<Voce> m_ordine;
    std::vector<Firma> m_firme;
    std::vector<bool> m_riservata;
};

} // namespace

void ricalcola(QList<RigaRiconciliazione>& righe, const QList<ScadenzaFattura>& emesse,
               const QList<ScadenzaFattura>& passive, double tolleranza, int finestra)
{
    QSet<QString> manuali;
    for (const RigaRiconciliazione& r : righe)
        if (r.manuale())
            manuali.insert(r.fattura->id());
    Nomi nomi(emesse, passive);
    Indice perEmesse(emesse, nomi);
    Indice perPassive(passive, nomi);
    perEmesse.riserva(manuali);
    perPassive.riserva(manuali);
    std::vector<Testo> testi;
    testi.reserve(size_t(righe.size()));
    for (const RigaRiconciliazione& r : std::as_const(righe))
        testi.push_back(r.manuale() ? Testo() : nomi.leggi(r.movimento.descrizione));
    std::vector<int> scelte(size_t(righe.size()), -1);
    // Movements that name their invoice or client take it first, so an earlier
    // movement that names nothing cannot take it from them by date alone.
    for (const int minimo : {1, 0}) {
        for (qsizetype i = 0; i < righe.size(); ++i) {
            const RigaRiconciliazione& r = righe.at(i);
            if (r.manuale() || scelte[size_t(i)] >= 0)
                continue;
            Indice& indice = r.movimento.importo > 0 ? perEmesse : perPassive;
            const int scelta = indice.migliore(r.movimento, testi[size_t(i)], minimo, tolleranza, finestra);
            if (scelta < 0)
                continue;
            indice.riserva(scelta);
            scelte[size_t(i)] = scelta;
        }
    }
    for (qsizetype i = 0; i < righe.size(); ++i) {
        RigaRiconciliazione& r = righe[i];
        if (r.manuale())
            continue;
        const int scelta = scelte[size_t(i)];
        if (scelta < 0) {
            r.fattura.reset();
            r.automatico = false;
            r.selezionata = false;
            continue;
        }
        r.fattura = (r.movimento.importo > 0 ? perEmesse : perPassive).fattura(scelta);
        r.automatico = true;
        r.selezionata = true;
    }
}

} // namespace Riconciliazione
