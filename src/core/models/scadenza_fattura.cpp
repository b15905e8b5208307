#include "core/models/scadenza_fattura.h"

#include "core/models/data_ignota.h"
#include "core/models/data_pagamenti.h"
#include "core/models/map_read.h"
#include "core/models/ordine_stabile.h"
#include "core/models/payload_fattura.h"
#include "core/models/totali_fattura.h"
#include "core/money.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

std::optional<QString> testoScadenza(const ValueMap& m, QStringView key)
{
    const Value* v = m.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    return v->textForm();
}

bool veroScadenza(const ValueMap& m, QStringView key)
{
    const Value* v = m.find(key);
    return v && v->isBool() && v->toBool();
}

struct RataScadenza
{
    QDateTime data;
    double importo;
};

// The first instalment the partial payments do not cover (within half a cent);
// the last one when they cover them all; none without instalments.
std::optional<QDateTime> scadenzaDaRate(const ValueMap& pagamento, double pagato)
{
    const std::optional<ValueList> rate = MapRead::list(pagamento, u"rate");
    if (!rate)
        return std::nullopt;
    QList<RataScadenza> rateLette;
    rateLette.reserve(rate->size());
    for (const Value& v : *rate) {
        if (!v.isMap())
            continue;
        const ValueMap& r = v.toMap();
        const std::optional<QDateTime> quando = DataPagamenti::leggi(r, u"scadenza");
        if (!quando)
            continue;
        rateLette.append({*quando, MapRead::real(r, u"importo", 0)});
    }
    if (rateLette.isEmpty())
        return std::nullopt;
    ordinaStabile(rateLette.begin(), rateLette.end(),
                  [](const RataScadenza& a, const RataScadenza& b) { return a.data < b.data; });
    double rimanente = pagato;
    for (const RataScadenza& r : rateLette) {
        if (rimanente < r.importo - Money::kZeroTolerance || !(r.importo > 0))
            return r.data;
        rimanente -= r.importo;
    }
    return rateLette.last().data;
}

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

// The fields both sources fill the same way.
void leggiComuniScadenza(ScadenzaFattura& s, const QString& id, const ValueMap& m)
{
    s.id = id;
    s.numero = testoScadenza(m, u"numero");
    const std::optional<QDateTime> data = DataPagamenti::leggi(m, u"data");
    s.hasData = data.has_value();
    s.data = data ? *data : dataIgnota();
    s.imponibile = MapRead::real(m, u"imponibile", 0);
    s.pagata = veroScadenza(m, u"pagata");
    s.riaperta = veroScadenza(m, u"riaperta");
    s.dataPagamento = DataPagamenti::leggi(m, u"dataPagamento");
    s.sdiStatus = testoScadenza(m, u"sdiStatus");
    s.acconti = Acconto::listaDa(m);
    s.contropartePiva = MapRead::optText(m, u"contropartePiva");
    MapRead::optText(m, u"centroCostoId"); // only refused when of the wrong kind
}

ScadenzaFattura daVoceRegistro(const QString& id, const ValueMap& m, FonteScadenza fonte)
{
    ScadenzaFattura s;
    leggiComuniScadenza(s, id, m);
    s.fonte = fonte;
    s.inArchivio = true;
    s.controparte = testoScadenza(m, u"controparteNome")
                        .value_or(fonte == FonteScadenza::emessa ? QStringLiteral("Cliente")
                                                                 : QStringLiteral("Fornitore"));
    const Value* importo = m.find(u"importo");
    s.hasTotale = !MapRead::isAbsent(importo);
    s.totale = MapRead::real(importo, u"importo", 0);
    s.imposta = MapRead::real(m, u"iva", 0);
    const std::optional<QDateTime> scadenza = DataPagamenti::leggi(m, u"scadenza");
    s.hasScadenza = scadenza.has_value();
    s.scadenza = scadenza.value_or(s.data);
    s.tipoDocumento = QStringLiteral("TD01");
    return s;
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
    if (s.payload) {
        const QDate d = QDate::fromString(testoPayloadCollegata(*s.payload, u"data").left(10), Qt::ISODate);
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
    if (s.payload) {
        const ValueMap cessionario = mappaOVuota(*s.payload, u"cessionario");
        c.piva = testoPayloadCollegata(cessionario, u"piva");
        c.cf = testoPayloadCollegata(cessionario, u"codiceFiscale").toUpper();
    }
    if (c.piva.isEmpty() && s.contropartePiva)
        c.piva = s.contropartePiva->trimmed();
    return c;
}

} // namespace

ScadenzaFattura ScadenzaFattura::fromEmessaRaw(const QString& id, const ValueMap& record)
{
    ScadenzaFattura s;
    leggiComuniScadenza(s, id, record);
    s.fonte = FonteScadenza::emessa;
    s.inArchivio = false;
    s.controparte = testoScadenza(record, u"clienteNome").value_or(QString());
    const Value* totale = record.find(u"totale");
    s.hasTotale = !MapRead::isAbsent(totale);
    s.totale = MapRead::real(totale, u"totale", 0);
    s.imposta = MapRead::real(record, u"imposta", 0);
    s.tipoDocumento = testoScadenza(record, u"tipoDocumento").value_or(QStringLiteral("TD01"));
    const Value* payload = record.find(u"payload");
    if (payload && payload->isMap())
        s.payload = payload->toMap();
    const Value* pagamento = s.payload ? s.payload->find(u"pagamento") : nullptr;
    const std::optional<QDateTime> scadenza = scadenzaDaRate(pagamento ? pagamento->toMap() : ValueMap(), s.totaleAcconti());
    s.hasScadenza = scadenza.has_value();
    s.scadenza = scadenza.value_or(s.data);
    return s;
}

std::optional<ScadenzaFattura> ScadenzaFattura::fromEmessa(const QString& id, const ValueMap& record)
{
    ScadenzaFattura s = fromEmessaRaw(id, record);
    if (!daIncassare(s))
        return std::nullopt;
    return s;
}

bool ScadenzaFattura::daIncassare(const ScadenzaFattura& s)
{
    if (s.isNotaCredito())
        return false;
    if (s.payload) {
        const Value* termini = s.payload->find(u"pagamento");
        const Value* modalita = termini ? termini->toMap().find(u"modalita") : nullptr;
        if (modalita && !modalita->isNull() && stornato(*modalita))
            return false;
    }
    return true;
}

void ScadenzaFattura::applicaNoteCredito(const QList<ScadenzaFattura*>& fatture,
                                         const QList<const ScadenzaFattura*>& note)
{
    if (note.isEmpty())
        return;
    QHash<QString, QList<ScadenzaFattura*>> perNumero;
    for (ScadenzaFattura* f : fatture) {
        // A register's credit note is a negative amount: never a reversed invoice.
        if (!f->isNotaCredito() && f->totale > 0 && f->numero && !f->numero->trimmed().isEmpty())
            perNumero[f->numero->trimmed()].append(f);
    }
    for (const ScadenzaFattura* n : note) {
        if (!n->isNotaCredito() || !n->payload)
            continue;
        const ValueMap collegata = mappaOVuota(*n->payload, u"fatturaCollegata");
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
        if (scelta)
            scelta->stornoNoteCredito += std::abs(n->totale);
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
    return daVoceRegistro(id, voce, FonteScadenza::emessa);
}

ScadenzaFattura ScadenzaFattura::fromPassiva(const QString& id, const ValueMap& voce)
{
    return daVoceRegistro(id, voce, FonteScadenza::passiva);
}

double ScadenzaFattura::totaleAcconti() const
{
    return Acconto::somma(acconti);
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

bool ScadenzaFattura::saldata() const
{
    // Reversed in full: nothing is owed, whatever the payment flags say.
    if (hasTotale && stornoNoteCredito > 0 && totale - stornoNoteCredito < Money::kZeroTolerance)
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
    return int(oggi.daysTo(scadenza.toLocalTime().date()));
}

StatoScadenza ScadenzaFattura::stato(const QDate& oggi) const
{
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
    if (payload) {
        const std::optional<ValueList> righe = MapRead::list(*payload, u"righe");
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
    accontiSalvati.reserve(acconti.size());
    for (const Acconto& a : acconti)
        accontiSalvati.append(a.toMap());
    ValueMap m;
    m.reserve(14);
    m.append(QStringLiteral("id"), id);
    m.append(QStringLiteral("inArchivio"), inArchivio);
    m.append(QStringLiteral("numero"), MapRead::orNull(numero));
    m.append(QStringLiteral("data"), data);
    m.append(QStringLiteral("clienteNome"), controparte);
    m.append(QStringLiteral("imponibile"), base);
    m.append(QStringLiteral("imposta"), iva);
    m.append(QStringLiteral("totale"), totale);
    m.append(QStringLiteral("daPagare"), fonte == FonteScadenza::passiva);
    m.append(QStringLiteral("pagata"), pagata);
    m.append(QStringLiteral("sdiStatus"), sdiStatus.value_or(QString()));
    m.append(QStringLiteral("tipoDocumento"), tipoDocumento);
    m.append(QStringLiteral("payload"), payload ? Value(*payload) : Value());
    m.append(QStringLiteral("acconti"), accontiSalvati);
    return m;
}
