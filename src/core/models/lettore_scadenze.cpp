#include "core/models/lettore_scadenze.h"

#include "core/models/anticipa_valore.h"
#include "core/models/campi_record.h"
#include "core/models/data_ignota.h"
#include "core/models/data_pagamenti.h"
#include "core/models/map_read.h"
#include "core/models/ordine_stabile.h"
#include "core/money.h"

#include <QVarLengthArray>

namespace {

std::optional<QString> testoLettore(const Value* v)
{
    if (!v || v->isNull())
        return std::nullopt;
    return v->isString() ? v->toString() : v->textForm();
}

// A text or nothing; a value of another kind refuses the record.
std::optional<QString> testoTipizzatoLettore(const Value* v, QStringView key)
{
    if (MapRead::isAbsent(v))
        return std::nullopt;
    if (!v->isString())
        MapRead::fail(key, *v, "string");
    return v->toString();
}

bool veroLettore(const Value* v)
{
    return v && v->isBool() && v->toBool();
}

struct RataLettore
{
    const Value* scadenza;
    std::optional<qint64> istante; // for a stored timestamp
    IstanteLocale data;            // for any other date, and for all when one of them is another kind
    double importo;
};

constexpr QStringView kRateLettore = u"rate";
constexpr QStringView kPagamentoLettore = u"pagamento";

// Of the payment terms' `rate` (null when missing), the first instalment the partial
// payments do not cover (within half a cent); the last one when they cover them all;
// none without instalments. Stored timestamps are ordered by their instants: only
// the one chosen is read further.
std::optional<IstanteLocale> scadenzaDaRate(const Value* rate, double pagato)
{
    if (MapRead::isAbsent(rate))
        return std::nullopt;
    if (!rate->isList())
        MapRead::fail(kRateLettore, *rate, "list");
    static const CampiRecord<2> kCampiRata({u"scadenza", u"importo"});
    QVarLengthArray<RataLettore, 8> rateLette;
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
                      [](const RataLettore& a, const RataLettore& b) { return *a.istante < *b.istante; });
    } else {
        for (RataLettore& r : rateLette) {
            if (r.istante)
                r.data = *DataPagamenti::leggi(r.scadenza);
        }
        ordinaStabile(rateLette.begin(), rateLette.end(),
                      [](const RataLettore& a, const RataLettore& b) { return a.data < b.data; });
    }
    const RataLettore* scelta = &rateLette.last();
    double rimanente = pagato;
    for (const RataLettore& r : rateLette) {
        if (rimanente < r.importo - Money::kZeroTolerance || !(r.importo > 0)) {
            scelta = &r;
            break;
        }
        rimanente -= r.importo;
    }
    return soloIstanti ? DataPagamenti::leggi(scelta->scadenza) : scelta->data;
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

constexpr std::array<QStringView, kCampiComuni> kNomiComuniLettore{u"numero",       u"data",     u"imponibile",
                                                                   u"pagata",       u"riaperta", u"dataPagamento",
                                                                   u"sdiStatus",    u"acconti",  u"contropartePiva",
                                                                   u"centroCostoId"};

template <std::size_t N>
constexpr std::array<QStringView, N> campiLettore(std::array<QStringView, N - kCampiComuni> propri)
{
    std::array<QStringView, N> out{};
    for (std::size_t i = 0; i < kCampiComuni; ++i)
        out[i] = kNomiComuniLettore[i];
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
const CampiRecord<kCampiEmessa>& campiEmessaLettore()
{
    static const CampiRecord<kCampiEmessa> campi(
        campiLettore<kCampiEmessa>({u"clienteNome", u"totale", u"imposta", u"tipoDocumento", u"payload"}));
    return campi;
}

enum CampoRegistro : std::size_t { rControparteNome = kCampiComuni, rImporto, rIva, rScadenza, kCampiRegistro };
const CampiRecord<kCampiRegistro>& campiRegistroLettore()
{
    static const CampiRecord<kCampiRegistro> campi(
        campiLettore<kCampiRegistro>({u"controparteNome", u"importo", u"iva", u"scadenza"}));
    return campi;
}

// Made once: dataIgnota asks the zone each time.
const IstanteLocale& dataIgnotaLettore()
{
    static const IstanteLocale ignota(dataIgnota());
    return ignota;
}

// The document's `acconti` (null when absent) that read, appended to `acconti` oldest first.
void leggiAcconti(const Value* v, std::vector<Acconto>& acconti)
{
    if (!v || !v->isList())
        return;
    const ValueList& elementi = v->toList();
    if (elementi.isEmpty())
        return;
    const std::size_t primo = acconti.size();
    for (const Value& e : elementi) {
        if (std::optional<Acconto> a = Acconto::fromMap(e))
            acconti.push_back(std::move(*a));
    }
    ordinaStabile(acconti.begin() + std::ptrdiff_t(primo), acconti.end(),
                  [](const Acconto& a, const Acconto& b) { return a.data < b.data; });
}

// The fields both sources fill the same way, from values found in one walk.
void leggiComuni(ScadenzaFattura& s, TestiScadenze::Riga& riga, std::vector<Acconto>& acconti, const QString& id,
                 const Value* const* campi)
{
    riga.id = id;
    riga.numero = testoLettore(campi[cNumero]);
    const std::optional<IstanteLocale> data = DataPagamenti::leggi(campi[cData]);
    s.hasData = data.has_value();
    s.data = data ? *data : dataIgnotaLettore();
    s.imponibile = MapRead::real(campi[cImponibile], kNomiComuniLettore[cImponibile], 0);
    s.pagata = veroLettore(campi[cPagata]);
    s.riaperta = veroLettore(campi[cRiaperta]);
    s.dataPagamento = DataPagamenti::leggi(campi[cDataPagamento]);
    riga.sdiStatus = testoLettore(campi[cSdiStatus]);
    riga.primoAcconto = qint32(acconti.size());
    leggiAcconti(campi[cAcconti], acconti);
    riga.fineAcconti = qint32(acconti.size());
    riga.contropartePiva = testoTipizzatoLettore(campi[cContropartePiva], kNomiComuniLettore[cContropartePiva]);
    testoTipizzatoLettore(campi[cCentroCostoId],
                          kNomiComuniLettore[cCentroCostoId]); // only refused when of the wrong kind
}

double sommaDa(const std::vector<Acconto>& acconti, const TestiScadenze::Riga& riga)
{
    double somma = 0;
    for (qint32 i = riga.primoAcconto; i < riga.fineAcconti; ++i)
        somma += acconti[std::size_t(i)].importo;
    return somma;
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
// is left for the reader to refuse.
TerminiEmessa anticipaEmessa(const Value* payload, const Value* acconti)
{
    anticipaValore(payload);
    anticipaValore(acconti);
    const Value* pagamento = payload && payload->isMap() ? payload->toMap().find(kPagamentoLettore) : nullptr;
    if (acconti && acconti->isList())
        anticipaElementi(acconti->toList());
    anticipaValore(pagamento);
    const Value* rate = pagamento && pagamento->isMap() ? pagamento->toMap().find(kRateLettore) : nullptr;
    anticipaValore(rate);
    if (rate && rate->isList())
        anticipaElementi(rate->toList());
    return {pagamento, rate};
}

} // namespace

LettoreScadenze::LettoreScadenze(qsizetype quante) : m_testi(std::make_shared<TestiScadenze>())
{
    m_testi->righe.reserve(std::size_t(quante));
    m_testi->acconti.reserve(std::size_t(quante));
}

LettoreScadenze::~LettoreScadenze()
{
    m_testi->acconti.shrink_to_fit();
}

ScadenzaFattura LettoreScadenze::nuova()
{
    ScadenzaFattura s;
    s.m_testi = m_testi;
    s.m_riga = qint32(m_testi->righe.size());
    m_testi->righe.emplace_back();
    return s;
}

void LettoreScadenze::tronca(std::size_t righe, std::size_t acconti)
{
    m_testi->righe.resize(righe);
    m_testi->acconti.resize(acconti);
}

template <typename F> ScadenzaFattura LettoreScadenze::leggiUna(F leggi)
{
    const std::size_t righe = m_testi->righe.size();
    const std::size_t acconti = m_testi->acconti.size();
    try {
        ScadenzaFattura s = nuova();
        TestiScadenze::Riga& riga = m_testi->righe.back();
        leggi(s, riga);
        s.m_hashNumero = ScadenzaFattura::hashNumero(riga.numero);
        return s;
    } catch (...) {
        tronca(righe, acconti);
        throw;
    }
}

ScadenzaFattura LettoreScadenze::emessa(const QString& id, const ValueMap& record)
{
    return leggiUna([&](ScadenzaFattura& s, TestiScadenze::Riga& riga) {
        const CampiRecord<kCampiEmessa>& tabella = campiEmessaLettore();
        const CampiRecord<kCampiEmessa>::Valori campi = tabella.leggi(record);
        const TerminiEmessa termini = anticipaEmessa(campi[ePayload], campi[cAcconti]);
        leggiComuni(s, riga, m_testi->acconti, id, campi.data());
        s.fonte = FonteScadenza::emessa;
        s.inArchivio = false;
        riga.controparte = testoLettore(campi[eClienteNome]).value_or(QString());
        const Value* totale = campi[eTotale];
        s.hasTotale = !MapRead::isAbsent(totale);
        s.totale = MapRead::real(totale, tabella.nome(eTotale), 0);
        s.imposta = MapRead::real(campi[eImposta], tabella.nome(eImposta), 0);
        // The usual type stays the row's own literal: no count on the record's text to take and drop.
        const Value* tipo = campi[eTipoDocumento];
        if (!(tipo && tipo->isString() && tipo->stringView() == u"TD01"))
            riga.tipoDocumento = testoLettore(tipo).value_or(QStringLiteral("TD01"));
        const Value* payload = campi[ePayload];
        if (payload && payload->isMap())
            riga.payload = payload->toMap();
        const std::optional<IstanteLocale> scadenza = scadenzaDaRate(termini.rate, sommaDa(m_testi->acconti, riga));
        s.hasScadenza = scadenza.has_value();
        s.scadenza = scadenza.value_or(s.data);
    });
}

ScadenzaFattura LettoreScadenze::importata(const QString& id, const ValueMap& voce)
{
    return registro(id, voce, FonteScadenza::emessa);
}

ScadenzaFattura LettoreScadenze::passiva(const QString& id, const ValueMap& voce)
{
    return registro(id, voce, FonteScadenza::passiva);
}

ScadenzaFattura LettoreScadenze::registro(const QString& id, const ValueMap& m, FonteScadenza fonte)
{
    return leggiUna([&](ScadenzaFattura& s, TestiScadenze::Riga& riga) {
        const CampiRecord<kCampiRegistro>& tabella = campiRegistroLettore();
        const CampiRecord<kCampiRegistro>::Valori campi = tabella.leggi(m);
        // The partial payments asked for before the fields read ahead of them, as for an issued record.
        const Value* inAcconti = campi[cAcconti];
        anticipaValore(inAcconti);
        if (inAcconti && inAcconti->isList())
            anticipaElementi(inAcconti->toList());
        leggiComuni(s, riga, m_testi->acconti, id, campi.data());
        s.fonte = fonte;
        s.inArchivio = true;
        riga.controparte = testoLettore(campi[rControparteNome])
                               .value_or(fonte == FonteScadenza::emessa ? QStringLiteral("Cliente")
                                                                        : QStringLiteral("Fornitore"));
        const Value* importo = campi[rImporto];
        s.hasTotale = !MapRead::isAbsent(importo);
        s.totale = MapRead::real(importo, tabella.nome(rImporto), 0);
        s.imposta = MapRead::real(campi[rIva], tabella.nome(rIva), 0);
        const std::optional<IstanteLocale> scadenza = DataPagamenti::leggi(campi[rScadenza]);
        s.hasScadenza = scadenza.has_value();
        s.scadenza = scadenza.value_or(s.data);
    });
}
