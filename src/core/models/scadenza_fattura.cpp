#include "core/models/scadenza_fattura.h"

#include "core/models/acconto_lista.h"
#include "core/models/anticipa_valore.h"
#include "core/models/campi_record.h"
#include "core/models/data_ignota.h"
#include "core/models/data_pagamenti.h"
#include "core/models/map_read.h"
#include "core/models/ordine_stabile.h"
#include "core/models/payload_fattura.h"
#include "core/models/totali_fattura.h"
#include "core/money.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace {

std::optional<QString> testoScadenza(const Value* v)
{
    if (!v || v->isNull())
        return std::nullopt;
    return v->isString() ? v->toString() : v->textForm();
}

// A text or nothing; a value of another kind refuses the record.
std::optional<QString> testoTipizzatoScad(const Value* v, QStringView key)
{
    if (MapRead::isAbsent(v))
        return std::nullopt;
    if (!v->isString())
        MapRead::fail(key, *v, "string");
    return v->toString();
}

bool veroScadenza(const Value* v)
{
    return v && v->isBool() && v->toBool();
}

struct RataScadenza
{
    const Value* scadenza;
    std::optional<qint64> istante; // for a stored timestamp
    IstanteLocale data;            // for any other date, and for all when one of them is another kind
    double importo;
};

constexpr QStringView kRateScad = u"rate";

// Of the payment terms' `rate` (null when missing), the first instalment the partial
// payments do not cover (within half a cent); the last one when they cover them all;
// none without instalments. Stored timestamps are ordered by their instants: only
// the one chosen is read further.
std::optional<IstanteLocale> scadenzaDaRate(const Value* rate, double pagato)
{
    if (MapRead::isAbsent(rate))
        return std::nullopt;
    if (!rate->isList())
        MapRead::fail(kRateScad, *rate, "list");
    static const CampiRecord<2> kCampiRata({u"scadenza", u"importo"});
    QVarLengthArray<RataScadenza, 8> rateLette;
    bool soloIstanti = true;
    for (const Value& v : rate->toList()) {
        if (!v.isMap())
            continue;
        const auto [scadenza, importo] = kCampiRata.leggi(v.toMap());
        const std::optional<qint64> istante = DataPagamenti::istante(scadenza);
        IstanteLocale data;
        if (!istante) {
            const std::optional<IstanteLocale> letta = DataPagamenti::leggi(scadenza);
            if (!letta)
                continue;
            data = *letta;
            soloIstanti = false;
        }
        rateLette.append({scadenza, istante, data, MapRead::real(importo, kCampiRata.nome(1), 0)});
    }
    if (rateLette.isEmpty())
        return std::nullopt;
    if (soloIstanti) {
        ordinaStabile(rateLette.begin(), rateLette.end(),
                      [](const RataScadenza& a, const RataScadenza& b) { return *a.istante < *b.istante; });
    } else {
        for (RataScadenza& r : rateLette) {
            if (r.istante)
                r.data = *DataPagamenti::leggi(r.scadenza);
        }
        ordinaStabile(rateLette.begin(), rateLette.end(),
                      [](const RataScadenza& a, const RataScadenza& b) { return a.data < b.data; });
    }
    const RataScadenza* scelta = &rateLette.last();
    double rimanente = pagato;
    for (const RataScadenza& r : rateLette) {
        if (rimanente < r.importo - Money::kZeroTolerance || !(r.importo > 0)) {
            scelta = &r;
            break;
        }
        rimanente -= r.importo;
    }
    return soloIstanti ? DataPagamenti::leggi(scelta->scadenza) : scelta->data;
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

constexpr QStringView kPagamentoScad = u"pagamento";

// daIncassare with the payload's payment terms (null without them) already found.
bool daIncassareCon(const ScadenzaFattura& s, const Value* termini)
{
    if (s.isNotaCredito())
        return false;
    static constexpr QStringView kModalita = u"modalita";
    const Value* modalita = termini ? termini->toMap().find(kModalita) : nullptr;
    return !(modalita && !modalita->isNull() && stornato(*modalita));
}

// The fields both sources fill the same way come first in each reader's list,
// in this order; the rest follow.
enum CampoComune : std::size_t {
    cNumero,
    cData,
    cImponibile,
    cPagata,
    cRiaperta,
    cDataPagamento,
    cSdiStatus,
    cAcconti,
    cContropartePiva,
    cCentroCostoId,
    kCampiComuni
};

constexpr std::array<QStringView, kCampiComuni> kNomiComuniScad{u"numero",       u"data",     u"imponibile",
                                                                u"pagata",       u"riaperta", u"dataPagamento",
                                                                u"sdiStatus",    u"acconti",  u"contropartePiva",
                                                                u"centroCostoId"};

template <std::size_t N>
constexpr std::array<QStringView, N> campiScadenza(std::array<QStringView, N - kCampiComuni> propri)
{
    std::array<QStringView, N> out{};
    for (std::size_t i = 0; i < kCampiComuni; ++i)
        out[i] = kNomiComuniScad[i];
    for (std::size_t i = 0; i < propri.size(); ++i)
        out[kCampiComuni + i] = propri[i];
    return out;
}

// The issued reader's own fields, then the register's.
enum CampoEmessa : std::size_t {
    eClienteNome = kCampiComuni,
    eTotale,
    eImposta,
    eTipoDocumento,
    ePayload,
    kCampiEmessa
};
// Made on first use: the tables take the process's shared field names, and no
// reader may run before them.
const CampiRecord<kCampiEmessa>& campiEmessaScad()
{
    static const CampiRecord<kCampiEmessa> campi(
        campiScadenza<kCampiEmessa>({u"clienteNome", u"totale", u"imposta", u"tipoDocumento", u"payload"}));
    return campi;
}

enum CampoRegistro : std::size_t { rControparteNome = kCampiComuni, rImporto, rIva, rScadenza, kCampiRegistro };
const CampiRecord<kCampiRegistro>& campiRegistroScad()
{
    static const CampiRecord<kCampiRegistro> campi(
        campiScadenza<kCampiRegistro>({u"controparteNome", u"importo", u"iva", u"scadenza"}));
    return campi;
}

// Made once: dataIgnota asks the zone each time.
const IstanteLocale& dataIgnotaScad()
{
    static const IstanteLocale ignota(dataIgnota());
    return ignota;
}

// The fields both sources fill the same way, from values found in one walk.
void leggiComuniScadenza(ScadenzaFattura& s, const QString& id, const Value* const* campi)
{
    s.id = id;
    s.numero = testoScadenza(campi[cNumero]);
    const std::optional<IstanteLocale> data = DataPagamenti::leggi(campi[cData]);
    s.hasData = data.has_value();
    s.data = data ? *data : dataIgnotaScad();
    s.imponibile = MapRead::real(campi[cImponibile], kNomiComuniScad[cImponibile], 0);
    s.pagata = veroScadenza(campi[cPagata]);
    s.riaperta = veroScadenza(campi[cRiaperta]);
    s.dataPagamento = DataPagamenti::leggi(campi[cDataPagamento]);
    s.sdiStatus = testoScadenza(campi[cSdiStatus]);
    s.acconti = AccontoLista::da(campi[cAcconti]);
    s.contropartePiva = testoTipizzatoScad(campi[cContropartePiva], kNomiComuniScad[cContropartePiva]);
    testoTipizzatoScad(campi[cCentroCostoId], kNomiComuniScad[cCentroCostoId]); // only refused when of the wrong kind
}

ScadenzaFattura daVoceRegistro(const QString& id, const ValueMap& m, FonteScadenza fonte)
{
    const CampiRecord<kCampiRegistro>& tabella = campiRegistroScad();
    const CampiRecord<kCampiRegistro>::Valori campi = tabella.leggi(m);
    // The partial payments asked for before the fields read ahead of them, as for an issued record.
    const Value* acconti = campi[cAcconti];
    anticipaValore(acconti);
    if (acconti && acconti->isList())
        anticipaElementi(acconti->toList());
    ScadenzaFattura s;
    leggiComuniScadenza(s, id, campi.data());
    s.fonte = fonte;
    s.inArchivio = true;
    s.controparte = testoScadenza(campi[rControparteNome])
                        .value_or(fonte == FonteScadenza::emessa ? QStringLiteral("Cliente")
                                                                 : QStringLiteral("Fornitore"));
    const Value* importo = campi[rImporto];
    s.hasTotale = !MapRead::isAbsent(importo);
    s.totale = MapRead::real(importo, tabella.nome(rImporto), 0);
    s.imposta = MapRead::real(campi[rIva], tabella.nome(rIva), 0);
    const std::optional<IstanteLocale> scadenza = DataPagamenti::leggi(campi[rScadenza]);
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

// The payload's payment terms and their instalments, null where missing.
struct TerminiEmessa
{
    const Value* pagamento;
    const Value* rate;
};

// The blocks an issued record is read through, asked for a level at a time, the
// partial payments beside the payment terms: each level's waits overlap, and the
// record is then read from memory at hand. Only looks: a value of the wrong kind
// is left for the reader to refuse. Looked up in the stored values: on the item's
// own copy a look-up would detach it.
TerminiEmessa anticipaEmessa(const Value* payload, const Value* acconti)
{
    anticipaValore(payload);
    anticipaValore(acconti);
    const Value* pagamento = payload && payload->isMap() ? payload->toMap().find(kPagamentoScad) : nullptr;
    if (acconti && acconti->isList())
        anticipaElementi(acconti->toList());
    anticipaValore(pagamento);
    const Value* rate = pagamento && pagamento->isMap() ? pagamento->toMap().find(kRateScad) : nullptr;
    anticipaValore(rate);
    if (rate && rate->isList())
        anticipaElementi(rate->toList());
    return {pagamento, rate};
}

// An issued record into a fresh item; the payload's payment terms, null without them.
const Value* leggiEmessa(ScadenzaFattura& s, const QString& id, const ValueMap& record)
{
    const CampiRecord<kCampiEmessa>& tabella = campiEmessaScad();
    const CampiRecord<kCampiEmessa>::Valori campi = tabella.leggi(record);
    const TerminiEmessa termini = anticipaEmessa(campi[ePayload], campi[cAcconti]);
    leggiComuniScadenza(s, id, campi.data());
    s.fonte = FonteScadenza::emessa;
    s.inArchivio = false;
    s.controparte = testoScadenza(campi[eClienteNome]).value_or(QString());
    const Value* totale = campi[eTotale];
    s.hasTotale = !MapRead::isAbsent(totale);
    s.totale = MapRead::real(totale, tabella.nome(eTotale), 0);
    s.imposta = MapRead::real(campi[eImposta], tabella.nome(eImposta), 0);
    // The usual type stays the item's own literal: no count on the record's text to take and drop.
    const Value* tipo = campi[eTipoDocumento];
    if (!(tipo && tipo->isString() && tipo->stringView() == u"TD01"))
        s.tipoDocumento = testoScadenza(tipo).value_or(QStringLiteral("TD01"));
    const Value* payload = campi[ePayload];
    if (payload && payload->isMap())
        s.payload = payload->toMap();
    const std::optional<IstanteLocale> scadenza = scadenzaDaRate(termini.rate, s.totaleAcconti());
    s.hasScadenza = scadenza.has_value();
    s.scadenza = scadenza.value_or(s.data);
    return termini.pagamento;
}

} // namespace

ScadenzaFattura ScadenzaFattura::fromEmessaRaw(const QString& id, const ValueMap& record)
{
    ScadenzaFattura s;
    leggiEmessa(s, id, record);
    return s;
}

std::optional<ScadenzaFattura> ScadenzaFattura::fromEmessa(const QString& id, const ValueMap& record)
{
    // Read where it is returned: the item is large, and a year of them is read on every change.
    std::optional<ScadenzaFattura> s(std::in_place);
    if (!daIncassareCon(*s, leggiEmessa(*s, id, record)))
        s.reset();
    return s;
}

bool ScadenzaFattura::daIncassare(const ScadenzaFattura& s)
{
    return daIncassareCon(s, s.payload ? s.payload->find(kPagamentoScad) : nullptr);
}

void ScadenzaFattura::applicaNoteCredito(const QList<ScadenzaFattura*>& fatture,
                                         const QList<const ScadenzaFattura*>& note)
{
    // Only the numbers the notes name are looked for: a few against a year of invoices.
    QHash<QString, QList<ScadenzaFattura*>> perNumero;
    for (const ScadenzaFattura* n : note) {
        if (n->isNotaCredito() && n->payload) {
            const QString numero = testoPayloadCollegata(mappaOVuota(*n->payload, u"fatturaCollegata"), u"numero");
            if (!numero.isEmpty())
                perNumero.insert(numero, {});
        }
    }
    if (perNumero.isEmpty())
        return;
    for (ScadenzaFattura* f : fatture) {
        // A register's credit note is a negative amount: never a reversed invoice.
        if (!f->isNotaCredito() && f->totale > 0 && f->numero) {
            const auto candidate = perNumero.find(f->numero->trimmed());
            if (candidate != perNumero.end())
                candidate->append(f);
        }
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
        if (scelta) {
            scelta->stornoNoteCredito += std::abs(n->totale);
            if (!scelta->notaStorno && n->numero && !n->numero->trimmed().isEmpty())
                scelta->notaStorno = n->numero->trimmed();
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
    m.reserve(16);
    m.append(QStringLiteral("id"), id);
    m.append(QStringLiteral("inArchivio"), inArchivio);
    m.append(QStringLiteral("numero"), MapRead::orNull(numero));
    m.append(QStringLiteral("data"), data.toDateTime());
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
    // The detail nets the linked credit notes as the lists do.
    if (stornoNoteCredito > 0)
        m.append(QStringLiteral("stornoNoteCredito"), stornoNoteCredito);
    if (notaStorno)
        m.append(QStringLiteral("notaStorno"), *notaStorno);
    return m;
}
