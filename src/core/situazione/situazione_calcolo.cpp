/*
 * Builds the yearly analysis from raw records. emesseDi() first joins the issued e-invoices with
 * the register, dropping doubles and setting the received invoices aside; credit notes are then
 * applied to the invoices, and only after that are the records split by year and the open ones
 * collected. The helpers for quarters, geography, accounts and products work on pointers to the
 * year's records and group them through Gruppi. Totals and breakdowns concern the chosen year,
 * while open credits and debts span all years.
 */
#include "core/situazione/situazione_calcolo.h"

#include "core/models/fattura_emessa.h"
#include "core/models/lettore_scadenze.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

namespace SituazioneCalcolo {
namespace {

// An issued or received invoice with the raw map it came from.
struct Voce
{
    ScadenzaFattura s;
    // Points into the caller's SituazioneSorgenti, which must stay alive and unchanged for as long
    // as the Voce is used.
    const ValueMap* grezzo = nullptr;
    bool apribile = true; // may stand among the open credits
};

// What the sums hold depends on the grouping: an amount in somma for places and accounts, but the
// quantity in somma and the revenue in sommaRicavo for products, which leave conteggio at 0.
struct Accumulo
{
    int conteggio = 0;
    double somma = 0;
    double sommaRicavo = 0;
};

// Accumulators in first-seen order, so equal amounts keep the order of the records.
class Gruppi
{
public:
    // Finds the accumulator of a name or starts one at zero. The three members grow together, so a
    // position in m_pos is valid in both lists. The reference returned may dangle once another new
    // name is added, so it must be used before the next lookup.
    Accumulo& operator[](const QString& nome)
    {
        auto it = m_pos.constFind(nome);
        if (it != m_pos.constEnd())
            return m_acc[*it];
        m_pos.insert(nome, m_acc.size());
        m_nomi.append(nome);
        m_acc.append(Accumulo{});
        return m_acc.last();
    }
    qsizetype size() const { return m_nomi.size(); }
    const QString& nome(qsizetype i) const { return m_nomi.at(i); }
    const Accumulo& acc(qsizetype i) const { return m_acc.at(i); }

private:
    QHash<QString, qsizetype> m_pos;
    QStringList m_nomi;
    QList<Accumulo> m_acc;
};

// Stands in for a missing customer block, so geografia() can bind a reference in either case.
const ValueMap kVuota;

// The map under `chiave`, read in place; none when absent or of another kind.
const ValueMap* mappa(const ValueMap& m, QStringView chiave)
{
    const Value* v = m.find(chiave);
    return v && v->isMap() ? &v->toMap() : nullptr;
}

QString testo(const ValueMap& m, QStringView chiave)
{
    const Value* v = m.find(chiave);
    return !v || v->isNull() ? QString() : v->textForm();
}

// Whether `chiave` reads as an empty text, as testo() would give it, without making one.
bool senzaTesto(const ValueMap& m, QStringView chiave)
{
    const Value* v = m.find(chiave);
    if (!v || v->isNull())
        return true;
    return v->isString() ? v->stringView().isEmpty() : v->textForm().isEmpty();
}

// Plain ASCII with no small letter and no space at either end: what trimmed().toUpper()
// would give back unchanged. Any other text takes the full rules.
bool giaNormale(QStringView t)
{
    if (t.isEmpty())
        return true;
    if (t.front().unicode() <= u' ' || t.back().unicode() <= u' ')
        return false;
    return std::none_of(t.begin(), t.end(), [](QChar c) { return c.unicode() > 0x7e || (c >= u'a' && c <= u'z'); });
}

// Trimmed and in capitals; a code stored that way (most are) is shared, not copied.
QString normale(QString t)
{
    return giaNormale(t) ? t : t.trimmed().toUpper();
}

QString normale(const ValueMap& m, QStringView chiave)
{
    return normale(testo(m, chiave));
}

// The fallback covers a missing field, a null and text that does not parse; a stored 0 is a real
// value and is kept.
double numero(const ValueMap& m, QStringView chiave, double altrimenti)
{
    const Value* v = m.find(chiave);
    if (!v || v->isNull())
        return altrimenti;
    if (v->isNumber())
        return v->toDouble();
    bool ok = false;
    const double d = v->textForm().trimmed().toDouble(&ok);
    return ok ? d : altrimenti;
}

int annoDi(const ScadenzaFattura& s)
{
    return s.data.date().year();
}

// Turns each group into a row and sorts by the given member, largest first. The stable sort,
// together with the first-seen order of Gruppi, keeps ties in the order of the records.
template <typename Riga, typename Crea> QList<Riga> ordinate(const Gruppi& g, Crea crea, double Riga::*chiave)
{
    QList<Riga> out;
    out.reserve(g.size());
    for (qsizetype i = 0; i < g.size(); ++i)
        out.append(crea(g.nome(i), g.acc(i)));
    std::stable_sort(out.begin(), out.end(), [chiave](const Riga& a, const Riga& b) { return a.*chiave > b.*chiave; });
    return out;
}

QList<GeoRiga> righeGeo(const Gruppi& g)
{
    return ordinate<GeoRiga>(
        g,
        [](const QString& n, const Accumulo& a) {
            return GeoRiga{n, a.conteggio, a.somma};
        },
        &GeoRiga::fatturato);
}

QList<ContoRiga> righeConto(const Gruppi& g)
{
    return ordinate<ContoRiga>(
        g,
        [](const QString& n, const Accumulo& a) {
            return ContoRiga{n, a.conteggio, a.somma};
        },
        &ContoRiga::importo);
}

QList<ScadenzaFattura> perScadenza(QList<ScadenzaFattura> voci)
{
    std::stable_sort(voci.begin(), voci.end(),
                     [](const ScadenzaFattura& a, const ScadenzaFattura& b) { return a.scadenza < b.scadenza; });
    return voci;
}

bool aperta(const ScadenzaFattura& s)
{
    return !s.saldata() && s.residuo() > 0;
}

struct Anagrafe
{
    QHash<QString, QString> province;
    QHash<QString, QString> nazioni;
};

// Indexes province and country by normalised VAT number, the same form geografia() searches with.
// Clients without a number are skipped, and of two with the same number the later one wins.
Anagrafe indiceClienti(const QList<ValueMap>& clienti)
{
    Anagrafe a;
    a.province.reserve(clienti.size());
    a.nazioni.reserve(clienti.size());
    for (const ValueMap& c : clienti) {
        const QString piva = normale(c, u"piva");
        if (piva.isEmpty())
            continue;
        a.province.insert(piva, normale(c, u"provincia"));
        // Only a missing field becomes "IT" here; one that is present but blank is stored blank,
        // and geografia() applies its own default to it.
        a.nazioni.insert(piva, c.contains(u"nazione") ? normale(c, u"nazione") : QStringLiteral("IT"));
    }
    return a;
}

// Issued records in force and the register's issued entries that are not one of them.
QList<Voce> emesseDi(const SituazioneSorgenti& src, ChiaveEmessa chiave, QList<Voce>& ricevute)
{
    QList<Voce> out;
    out.reserve(src.emesse.size() + src.registro.size());
    QSet<QString> chiavi;
    chiavi.reserve(src.emesse.size());
    // The issued year in one block of rows, as most of it stays among the open credits; the
    // register's entries each in their own, as few of them stay and the analysis is held.
    LettoreScadenze lettoreEmesse(src.emesse.size());
    for (const ValueMap& r : src.emesse) {
        if (!FatturaEmessa::emessaReale(r))
            continue;
        const QString id = r.value(u"id").toString();
        // Credit notes and withdrawn payments leave no credit to collect, whatever the
        // invoice still counts for.
        ScadenzaFattura s = lettoreEmesse.emessa(id, r);
        // Read before s is moved into the Voce on the next line.
        const bool apribile = ScadenzaFattura::daIncassare(s);
        Voce v{std::move(s), &r, apribile};
        // Invoices without a number stay out of the set: their keys could coincide and make
        // different invoices look like one.
        if (!senzaTesto(r, u"numero"))
            chiavi.insert(chiave(v.s));
        out.append(std::move(v));
    }
    // Runs after the whole issued list has been read, so that chiavi is complete before any
    // register entry is checked against it.
    for (const ValueMap& r : src.registro) {
        const QString id = r.value(u"id").toString();
        const Value* emessa = r.find(u"emessa");
        // Only an explicit boolean false makes a received invoice; an entry with the field missing
        // or of another kind is taken as issued.
        if (emessa && emessa->isBool() && !emessa->toBool()) {
            ricevute.append(Voce{ScadenzaFattura::fromPassiva(id, r), &r});
            continue;
        }
        ScadenzaFattura s = ScadenzaFattura::fromEmessaImportata(id, r);
        if (!senzaTesto(r, u"numero") && chiavi.contains(chiave(s)))
            continue;
        out.append(Voce{std::move(s), &r});
    }
    return out;
}

// Adds each invoice once to a province and once to a country. The customer block inside the
// invoice comes first, and the client index fills only what the block leaves blank: a block with
// country "FR" and no province keeps "FR" and takes just the province from the index.
void geografia(const QList<const Voce*>& fatture, const Anagrafe& anagrafe, SituazioneData& d)
{
    Gruppi province, nazioni;
    for (const Voce* v : fatture) {
        const ValueMap* payload = mappa(*v->grezzo, u"payload");
        const ValueMap* blocco = payload ? mappa(*payload, u"cessionario") : nullptr;
        const ValueMap& cess = blocco ? *blocco : kVuota;
        QString prov = blocco ? normale(cess, u"provincia") : QString();
        QString naz = blocco ? normale(cess, u"nazione") : QString();
        if (prov.isEmpty() || naz.isEmpty()) {
            // The record's own VAT number is preferred; the one in the block serves only when that
            // is empty.
            QString piva = testo(*v->grezzo, u"contropartePiva");
            if (piva.isEmpty() && blocco)
                piva = testo(cess, u"piva");
            piva = normale(std::move(piva));
            if (!piva.isEmpty()) {
                if (prov.isEmpty())
                    prov = anagrafe.province.value(piva);
                if (naz.isEmpty())
                    naz = anagrafe.nazioni.value(piva);
            }
        }
        if (prov.isEmpty())
            prov = QStringLiteral("N/D");
        if (naz.isEmpty())
            naz = QStringLiteral("IT");
        // The two pointers belong to different Gruppi, so adding a name to one cannot move the
        // accumulator of the other.
        for (Accumulo* a : {&province[prov], &nazioni[naz]}) {
            ++a->conteggio;
            a->somma += v->s.imponibile;
        }
    }
    d.perProvincia = righeGeo(province);
    d.perNazione = righeGeo(nazioni);
}

// Records with a blank name all share the "—" row instead of being dropped.
QString nomeConto(const ScadenzaFattura& s)
{
    const QString n = s.controparte().trimmed();
    return n.isEmpty() ? QStringLiteral("—") : n;
}

QList<ContoRiga> conti(const QList<const Voce*>& voci)
{
    Gruppi g;
    for (const Voce* v : voci) {
        Accumulo& a = g[nomeConto(v->s)];
        ++a.conteggio;
        a.somma += v->s.totale;
    }
    return righeConto(g);
}

// Adds up the lines of the invoices by description. Invoices without a list of lines contribute
// nothing, so the revenue here need not match the year's turnover.
QList<ProdottoRiga> prodotti(const QList<const Voce*>& fatture)
{
    Gruppi g;
    for (const Voce* v : fatture) {
        const ValueMap* payload = mappa(*v->grezzo, u"payload");
        const Value* righe = payload ? payload->find(u"righe") : nullptr;
        if (!righe || !righe->isList())
            continue;
        for (const Value& e : righe->toList()) {
            if (!e.isMap())
                continue;
            const ValueMap& riga = e.toMap();
            QString nome = testo(riga, u"descrizione").trimmed();
            if (nome.isEmpty())
                nome = QStringLiteral("Prodotto");
            // A line without a quantity counts as one piece and one without a price as 0: 3 pieces
            // at 20 add 3 to the quantity and 60 to the revenue.
            const double q = numero(riga, u"quantita", 1);
            Accumulo& a = g[nome];
            a.somma += q;
            a.sommaRicavo += q * numero(riga, u"prezzoUnitario", 0);
        }
    }
    return ordinate<ProdottoRiga>(
        g,
        [](const QString& n, const Accumulo& a) {
            return ProdottoRiga{n, a.somma, a.sommaRicavo};
        },
        &ProdottoRiga::ricavo);
}

QList<Trimestre> trimestri(const QList<const Voce*>& fatture, const QList<const Voce*>& note,
                           const QList<const Voce*>& ricevute)
{
    MeseTri mesi[12];
    for (int i = 0; i < 12; ++i)
        mesi[i].mese = i + 1;
    // Needs a valid date, as month() is 0 for an invalid one and would index before the array. The
    // callers' lists hold only records whose year equals the one asked for, which an invalid date,
    // with year 0, does not match for a real year.
    auto mese = [&mesi](const Voce* v) -> MeseTri& { return mesi[v->s.data.date().month() - 1]; };
    for (const Voce* v : fatture) {
        mese(v).fatturato += v->s.totale;
        mese(v).ivaEmessa += v->s.imposta;
    }
    for (const Voce* v : note)
        mese(v).noteCredito += v->s.totale;
    for (const Voce* v : ricevute) {
        mese(v).costi += v->s.totale;
        mese(v).ivaRicevuta += v->s.imposta;
    }
    QList<Trimestre> out;
    // Quarter t takes three months from t * 3: t = 1 gives indexes 3 to 5, April to June. Months
    // without documents stay in at zero.
    for (int t = 0; t < 4; ++t)
        out.append(Trimestre{t + 1, {mesi[t * 3], mesi[t * 3 + 1], mesi[t * 3 + 2]}});
    return out;
}

} // namespace

SituazioneData calcola(int anno, const SituazioneSorgenti& sorgenti, ChiaveEmessa chiave)
{
    const Anagrafe anagrafe = indiceClienti(sorgenti.clienti);
    QList<Voce> ricevute;
    // Fills ricevute as well, from the register entries marked as not issued.
    QList<Voce> emesse = emesseDi(sorgenti, chiave, ricevute);
    {
        QList<ScadenzaFattura*> daStornare;
        QList<const ScadenzaFattura*> note;
        for (Voce& v : emesse) {
            if (v.s.isNotaCredito())
                note.append(&v.s);
            else
                daStornare.append(&v.s);
        }
        // Takes in the invoices and notes of every year, so a note can meet an invoice from
        // another year. It must come before the open credits are picked below, as it works on the
        // invoices in place and those lists hold copies. The pointers stay good because emesse no
        // longer grows.
        ScadenzaFattura::applicaNoteCredito(daStornare, note);
    }

    // Pointers into emesse and ricevute, neither of which may be resized from here on.
    QList<const Voce*> fatture, note, ricevuteAnno;
    SituazioneData d;
    for (const Voce& v : emesse) {
        if (v.s.isNotaCredito()) {
            if (annoDi(v.s) == anno)
                note.append(&v);
            continue;
        }
        if (annoDi(v.s) == anno)
            fatture.append(&v);
        // No year check here: an unpaid invoice from an earlier year is still money to collect.
        // The same holds for the debts below.
        if (v.apribile && aperta(v.s))
            d.daIncassare.append(v.s);
    }
    for (const Voce& v : ricevute) {
        if (annoDi(v.s) == anno)
            ricevuteAnno.append(&v);
        if (aperta(v.s))
            d.daPagare.append(v.s);
    }

    double imponibileNote = 0;
    for (const Voce* v : fatture) {
        d.fatturatoNetto += v->s.imponibile;
        d.ivaEmessa += v->s.imposta;
    }
    for (const Voce* v : note)
        imponibileNote += v->s.imponibile;
    d.fatturatoNetto -= imponibileNote;
    for (const Voce* v : ricevuteAnno) {
        d.costi += v->s.imponibile;
        d.ivaRicevuta += v->s.imposta;
    }
    // With 1000 invoiced, 200 in credit notes and 600 of costs, the net turnover is 800, the
    // profit 200 and the profitability 0.25. A net turnover of 0 gives 0 rather than a division by
    // zero.
    d.utile = d.fatturatoNetto - d.costi;
    d.redditivita = d.fatturatoNetto != 0 ? d.utile / d.fatturatoNetto : 0;
    d.documentiEmessi = int(fatture.size());
    d.documentiRicevuti = int(ricevuteAnno.size());

    d.daIncassare = perScadenza(std::move(d.daIncassare));
    d.daPagare = perScadenza(std::move(d.daPagare));
    for (const ScadenzaFattura& s : d.daIncassare)
        d.creditiAperti += s.residuo();
    for (const ScadenzaFattura& s : d.daPagare)
        d.debitiAperti += s.residuo();

    // The quarters and the accounts add totals with VAT, whereas the yearly turnover, costs and
    // profit use taxable amounts, so the two sets of figures are not meant to agree.
    d.trimestri = trimestri(fatture, note, ricevuteAnno);
    // Places, clients and products get the invoices alone, so credit notes do not lower their
    // figures.
    geografia(fatture, anagrafe, d);
    d.topClienti = conti(fatture);
    d.topFornitori = conti(ricevuteAnno);
    d.prodotti = prodotti(fatture);
    return d;
}

} // namespace SituazioneCalcolo
