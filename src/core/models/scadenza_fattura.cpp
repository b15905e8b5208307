#include "core/models/scadenza_fattura.h"

#include "core/models/lettore_scadenze.h"
#include "core/models/map_read.h"
#include "core/models/payload_fattura.h"
#include "core/models/totali_fattura.h"
#include "core/money.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

constexpr QStringView kPagamentoScad = u"pagamento";

// "stornato" in any case. Plain ASCII texts are compared where they are; others
// go through the full lower-casing, which can change their length.
bool stornato(const Value& modalita)
{
    const QStringView t = modalita.stringView();
    if (modalita.isString()) {
        bool ascii = true;
        for (const QChar c : t)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            return t.compare(QLatin1StringView("stornato"), Qt::CaseInsensitive) == 0;
    }
    return modalita.textForm().toLower() == u"stornato";
}

// A block that is absent or not a map reads as empty: a stray payload never hides the list.
ValueMap mappaOVuota(const ValueMap& m, QStringView key)
{
    const Value* v = m.find(key);
    return v && v->isMap() ? v->toMap() : ValueMap();
}

QString testoPayloadCollegata(const ValueMap& m, QStringView key)
{
    const Value* v = m.find(key);
    return v && !v->isNull() ? v->textForm().trimmed() : QString();
}

// The invoice's own date as its payload gives it, else the stored instant's day.
QDate giornoFattura(const ScadenzaFattura& s)
{
    if (s.payload()) {
        const QDate d = QDate::fromString(testoPayloadCollegata(*s.payload(), u"data").left(10), Qt::ISODate);
        if (d.isValid())
            return d;
    }
    return s.data.toUTC().date();
}

// The customer a document names, for telling two customers apart; unknown matches anything.
struct Cliente
{
    QString piva;
    QString cf;

    bool compatibile(const Cliente& altro) const
    {
        if (!piva.isEmpty() && !altro.piva.isEmpty())
            return piva == altro.piva;
        if (!cf.isEmpty() && !altro.cf.isEmpty())
            return cf == altro.cf;
        return true;
    }
};

Cliente clienteDi(const ScadenzaFattura& s)
{
    Cliente c;
    if (s.payload()) {
        const ValueMap cessionario = mappaOVuota(*s.payload(), u"cessionario");
        c.piva = testoPayloadCollegata(cessionario, u"piva");
        c.cf = testoPayloadCollegata(cessionario, u"codiceFiscale").toUpper();
    }
    if (c.piva.isEmpty() && s.contropartePiva())
        c.piva = s.contropartePiva()->trimmed();
    return c;
}

} // namespace

const TestiScadenze::Riga& ScadenzaFattura::riga() const
{
    static const TestiScadenze::Riga vuota;
    return m_testi ? m_testi->righe[std::size_t(m_riga)] : vuota;
}

TestiScadenze::Riga& ScadenzaFattura::rigaPropria()
{
    if (!m_testi || m_testi.use_count() > 1 || m_testi->righe.size() != 1) {
        auto propri = std::make_shared<TestiScadenze>();
        TestiScadenze::Riga r = riga();
        const AccontiVista a = acconti();
        propri->acconti.assign(a.begin(), a.end());
        r.primoAcconto = 0;
        r.fineAcconti = qint32(a.size());
        propri->righe.push_back(std::move(r));
        m_testi = std::move(propri);
        m_riga = 0;
    }
    return m_testi->righe.front();
}

void ScadenzaFattura::setNumero(std::optional<QString> numero)
{
    m_hashNumero = hashNumero(numero);
    rigaPropria().numero = std::move(numero);
}

quint32 ScadenzaFattura::hashNumero(const std::optional<QString>& numero)
{
    const QStringView n = numero ? QStringView(*numero).trimmed() : QStringView();
    if (n.isEmpty())
        return 0;
    const std::size_t h = qHash(n);
    // Never 0, which stands for none.
    return quint32(h ^ (h >> 32)) | 1u;
}

AccontiVista ScadenzaFattura::acconti() const
{
    if (!m_testi)
        return {};
    const TestiScadenze::Riga& r = riga();
    return {m_testi->acconti.data() + r.primoAcconto, qsizetype(r.fineAcconti - r.primoAcconto)};
}

void ScadenzaFattura::setAcconti(const QList<Acconto>& acconti)
{
    TestiScadenze::Riga& r = rigaPropria();
    m_testi->acconti.assign(acconti.cbegin(), acconti.cend());
    r.primoAcconto = 0;
    r.fineAcconti = qint32(acconti.size());
}

ScadenzaFattura ScadenzaFattura::fromEmessaRaw(const QString& id, const ValueMap& record)
{
    return LettoreScadenze(1).emessa(id, record);
}

std::optional<ScadenzaFattura> ScadenzaFattura::fromEmessa(const QString& id, const ValueMap& record)
{
    std::optional<ScadenzaFattura> s(fromEmessaRaw(id, record));
    if (!daIncassare(*s))
        s.reset();
    return s;
}

bool ScadenzaFattura::daIncassare(const ScadenzaFattura& s)
{
    if (s.isNotaCredito())
        return false;
    static constexpr QStringView kModalita = u"modalita";
    const std::optional<ValueMap>& payload = s.payload();
    const Value* termini = payload ? payload->find(kPagamentoScad) : nullptr;
    const Value* modalita = termini && termini->isMap() ? termini->toMap().find(kModalita) : nullptr;
    return !(modalita && !modalita->isNull() && stornato(*modalita));
}

void ScadenzaFattura::applicaNoteCredito(const QList<ScadenzaFattura*>& fatture,
                                         const QList<const ScadenzaFattura*>& note)
{
    // Only the numbers the notes name are looked for: a few against a year of invoices.
    QHash<QString, QList<ScadenzaFattura*>> perNumero;
    for (const ScadenzaFattura* n : note) {
        if (n->isNotaCredito() && n->payload()) {
            const QString numero = testoPayloadCollegata(mappaOVuota(*n->payload(), u"fatturaCollegata"), u"numero");
            if (!numero.isEmpty())
                perNumero.insert(numero, {});
        }
    }
    if (perNumero.isEmpty())
        return;
    QSet<quint32> hashNote;
    for (auto n = perNumero.cbegin(); n != perNumero.cend(); ++n)
        hashNote.insert(hashNumero(n.key()));
    for (ScadenzaFattura* f : fatture) {
        // A register's credit note is a negative amount: never a reversed invoice.
        // Only an item whose number may be named has its row read.
        if (f->m_hashNumero == 0 || !hashNote.contains(f->m_hashNumero) || f->totale <= 0 || f->isNotaCredito())
            continue;
        const auto candidate = perNumero.find(QStringView(*f->numero()).trimmed().toString());
        if (candidate != perNumero.end())
            candidate->append(f);
    }
    for (const ScadenzaFattura* n : note) {
        if (!n->isNotaCredito() || !n->payload())
            continue;
        const ValueMap collegata = mappaOVuota(*n->payload(), u"fatturaCollegata");
        const QString numero = testoPayloadCollegata(collegata, u"numero");
        const auto candidate = perNumero.constFind(numero);
        if (numero.isEmpty() || candidate == perNumero.cend())
            continue;
        const QDate data = QDate::fromString(testoPayloadCollegata(collegata, u"data").left(10), Qt::ISODate);
        const Cliente clienteNota = clienteDi(*n);
        ScadenzaFattura* scelta = nullptr;
        for (ScadenzaFattura* f : *candidate) {
            if (!clienteNota.compatibile(clienteDi(*f)))
                continue;
            const QDate giorno = giornoFattura(*f);
            if (data.isValid()) {
                if (giorno == data) {
                    scelta = f;
                    break;
                }
            } else if (giorno <= giornoFattura(*n) && (!scelta || giorno > giornoFattura(*scelta))) {
                scelta = f;
            }
        }
        if (scelta) {
            scelta->stornoNoteCredito += std::abs(n->totale);
            if (!scelta->notaStorno && n->numero() && !n->numero()->trimmed().isEmpty())
                scelta->notaStorno = n->numero()->trimmed();
        }
    }
}

void ScadenzaFattura::applicaNoteCredito(QList<ScadenzaFattura>& fatture, const QList<ScadenzaFattura>& note)
{
    QList<ScadenzaFattura*> f;
    f.reserve(fatture.size());
    for (ScadenzaFattura& s : fatture)
        f.append(&s);
    QList<const ScadenzaFattura*> n;
    n.reserve(note.size());
    for (const ScadenzaFattura& s : note)
        n.append(&s);
    applicaNoteCredito(f, n);
}

ScadenzaFattura ScadenzaFattura::fromEmessaImportata(const QString& id, const ValueMap& voce)
{
    return LettoreScadenze(1).importata(id, voce);
}

ScadenzaFattura ScadenzaFattura::fromPassiva(const QString& id, const ValueMap& voce)
{
    return LettoreScadenze(1).passiva(id, voce);
}

double ScadenzaFattura::totaleAcconti() const
{
    return Money::sommaImporti(acconti());
}

double ScadenzaFattura::importoPagato() const
{
    return pagata ? std::max(totale - stornoNoteCredito, 0.0) : totaleAcconti();
}

double ScadenzaFattura::residuo() const
{
    const double r = totale - importoPagato() - stornoNoteCredito;
    return r < Money::kZeroTolerance ? 0.0 : r;
}

bool ScadenzaFattura::stornata() const
{
    return hasTotale && stornoNoteCredito > 0 && totale - stornoNoteCredito < Money::kZeroTolerance;
}

QString ScadenzaFattura::testoStornata(bool conNota) const
{
    return testoStornata(conNota ? notaStorno.value_or(QString()) : QString());
}

QString ScadenzaFattura::testoStornata(const QString& nota)
{
    if (nota.trimmed().isEmpty())
        return QStringLiteral("Stornata");
    return QStringLiteral("Stornata (nota di credito n. ") + nota.trimmed() + u')';
}

bool ScadenzaFattura::saldata() const
{
    // Reversed in full: nothing is owed, whatever the payment flags say.
    if (stornata())
        return true;
    if (riaperta)
        return false;
    if (pagata)
        return true;
    if (!hasTotale)
        return false;
    return totale - importoPagato() - stornoNoteCredito < Money::kZeroTolerance;
}

bool ScadenzaFattura::parziale() const
{
    return !saldata() && totaleAcconti() > 0;
}

int ScadenzaFattura::giorni(const QDate& oggi) const
{
    if (!hasScadenza || !hasTotale || !hasData)
        return kGiorniIgnoti;
    if (!scadenza.isValid() || !oggi.isValid())
        return int(oggi.daysTo(scadenza.toLocalTime().date()));
    return int(Giorno::da(oggi).giorniA(scadenza.giornoLocale()));
}

StatoScadenza ScadenzaFattura::stato(const QDate& oggi) const
{
    if (stornata())
        return StatoScadenza::stornata;
    if (saldata())
        return StatoScadenza::pagata;
    if (!hasScadenza || !hasTotale || !hasData)
        return StatoScadenza::futura;
    const int g = giorni(oggi);
    if (g < 0)
        return StatoScadenza::scaduta;
    if (parziale())
        return StatoScadenza::parziale;
    if (g == 0)
        return StatoScadenza::oggi;
    if (g <= 7)
        return StatoScadenza::inArrivo;
    return StatoScadenza::futura;
}

ValueMap ScadenzaFattura::toDettaglioMap() const
{
    double base = imponibile;
    double iva = imposta;
    if (payload()) {
        const std::optional<ValueList> righe = MapRead::list(*payload(), u"righe");
        if (righe && !righe->isEmpty()) {
            // Only the rows that are maps count; the totals are those the invoice was issued with.
            ValueList soloMappe;
            for (const Value& r : *righe) {
                if (r.isMap())
                    soloMappe.append(r);
            }
            ValueMap conRighe;
            conRighe.append(QStringLiteral("righe"), soloMappe);
            const TotaliFattura t = TotaliFattura::da(righeDaPayload(conRighe));
            base = t.imponibile;
            iva = t.iva;
        }
    }
    // A document without VAT of its own whose total says otherwise: the difference is the VAT.
    if (!(iva > 0.004) && totale > base + 0.004)
        iva = totale - base;
    ValueList accontiSalvati;
    const AccontiVista propri = acconti();
    accontiSalvati.reserve(propri.size());
    for (const Acconto& a : propri)
        accontiSalvati.append(a.toMap());
    ValueMap m;
    m.reserve(16);
    m.append(QStringLiteral("id"), id());
    m.append(QStringLiteral("inArchivio"), inArchivio);
    m.append(QStringLiteral("numero"), MapRead::orNull(numero()));
    m.append(QStringLiteral("data"), data.toDateTime());
    m.append(QStringLiteral("clienteNome"), controparte());
    m.append(QStringLiteral("imponibile"), base);
    m.append(QStringLiteral("imposta"), iva);
    m.append(QStringLiteral("totale"), totale);
    m.append(QStringLiteral("daPagare"), fonte == FonteScadenza::passiva);
    m.append(QStringLiteral("pagata"), pagata);
    m.append(QStringLiteral("sdiStatus"), sdiStatus().value_or(QString()));
    m.append(QStringLiteral("tipoDocumento"), tipoDocumento());
    m.append(QStringLiteral("payload"), payload() ? Value(*payload()) : Value());
    m.append(QStringLiteral("acconti"), accontiSalvati);
    // The detail nets the linked credit notes as the lists do.
    if (stornoNoteCredito > 0)
        m.append(QStringLiteral("stornoNoteCredito"), stornoNoteCredito);
    if (notaStorno)
        m.append(QStringLiteral("notaStorno"), *notaStorno);
    return m;
}
