#include "core/fatture/dettaglio_fattura.h"

#include "core/euro_format.h"
#include "core/italian_format.h"
#include "core/models/record_type_error.h"
#include "core/models/scadenza_fattura.h"
#include "core/money.h"

#include <algorithm>
#include <cmath>

namespace {

QString testo(const ValueMap& m, QStringView chiave)
{
    return m.value(chiave).toString();
}

bool vero(const ValueMap& m, QStringView chiave)
{
    const Value v = m.value(chiave);
    return v.isBool() && v.toBool();
}

QString quantitaTonda(double v)
{
    return QString::number(std::llround(v));
}

// A quantity as stored, with the decimals it has, Italian style: "1,5", "2".
QString quantitaMostrata(double v)
{
    QString s = ItalianFormat::numero(v, 6);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u','))
        s.chop(1);
    return s;
}

} // namespace

DettaglioFattura::DettaglioFattura(ValueMap mappa)
    : m_mappa(std::move(mappa)), m_pagata(vero(m_mappa, u"pagata")), m_acconti(Acconto::listaDa(m_mappa))
{}

QString DettaglioFattura::id() const
{
    return testo(m_mappa, u"id");
}

bool DettaglioFattura::inArchivio() const
{
    return vero(m_mappa, u"inArchivio");
}

QString DettaglioFattura::numero() const
{
    return testo(m_mappa, u"numero");
}

QString DettaglioFattura::clienteNome() const
{
    return testo(m_mappa, u"clienteNome");
}

QString DettaglioFattura::sdiStatus() const
{
    return testo(m_mappa, u"sdiStatus");
}

void DettaglioFattura::setPagata(bool pagata)
{
    m_pagata = pagata;
}

void DettaglioFattura::scriviPagata()
{
    m_mappa.insert(QStringLiteral("pagata"), m_pagata);
}

void DettaglioFattura::applicaAcconti(const QList<Acconto>& acconti)
{
    m_acconti = acconti;
    const double t = totaleDaIncassare();
    m_pagata = t > 0 && Acconto::somma(m_acconti) >= t - Money::kZeroTolerance;
    ValueList lista;
    lista.reserve(m_acconti.size());
    for (const Acconto& a : m_acconti)
        lista.append(a.toMap());
    m_mappa.insert(QStringLiteral("acconti"), lista);
    m_mappa.insert(QStringLiteral("pagata"), m_pagata);
}

double DettaglioFattura::totale() const
{
    return m_mappa.value(u"totale").toDouble(0);
}

double DettaglioFattura::storno() const
{
    return std::max(m_mappa.value(u"stornoNoteCredito").toDouble(0), 0.0);
}

double DettaglioFattura::totaleDaIncassare() const
{
    return std::max(totale() - storno(), 0.0);
}

bool DettaglioFattura::stornata() const
{
    return !notaCredito() && storno() > 0 && totale() - storno() < Money::kZeroTolerance;
}

double DettaglioFattura::versato() const
{
    return Acconto::somma(m_acconti);
}

double DettaglioFattura::residuo() const
{
    const double dovuto = totaleDaIncassare();
    const double r = dovuto - (m_pagata ? dovuto : versato());
    return r < Money::kZeroTolerance ? 0.0 : r;
}

bool DettaglioFattura::daPagare() const
{
    const Value emessa = m_mappa.value(u"emessa");
    return vero(m_mappa, u"daPagare") || (emessa.isBool() && !emessa.toBool());
}

bool DettaglioFattura::notaCredito() const
{
    return testo(m_mappa, u"tipoDocumento").startsWith(u"TD04");
}

QDateTime DettaglioFattura::data(const QDateTime& adesso) const
{
    const Value d = m_mappa.value(u"data");
    if (d.isTimestamp() || d.isDateTime())
        return d.toDateTime();
    return adesso;
}

std::optional<ValueMap> DettaglioFattura::payloadMappa() const
{
    const Value p = m_mappa.value(u"payload");
    if (p.isMap())
        return p.toMap();
    return std::nullopt;
}

double DettaglioFattura::imponibileMostrato() const
{
    if (const auto propri = totaliPropri())
        return propri->value(u"imponibile").toDouble(0);
    return m_mappa.value(u"imponibile").toDouble(0);
}

double DettaglioFattura::ivaMostrata() const
{
    if (const auto propri = totaliPropri())
        return propri->value(u"iva").toDouble(0);
    const double base = imponibileMostrato();
    const double iva = m_mappa.value(u"imposta").toDouble(0);
    const double tot = totaleMostrato();
    if (iva <= 0.004 && tot - base > 0.004)
        return tot - base;
    return iva;
}

double DettaglioFattura::totaleMostrato() const
{
    if (const auto propri = totaliPropri())
        return propri->value(u"totale").toDouble(0);
    const Value t = m_mappa.value(u"totale");
    if (t.isNumber())
        return t.toDouble();
    return imponibileMostrato() + m_mappa.value(u"imposta").toDouble(0);
}

std::optional<ValueMap> DettaglioFattura::totaliPropri() const
{
    const auto payload = payloadMappa();
    return payload ? totaliDocumento(*payload) : std::nullopt;
}

std::optional<ValueMap> DettaglioFattura::totaliDocumento(const ValueMap& payload)
{
    const Value t = payload.value(u"totali");
    if (!t.isMap() || !t.toMap().value(u"totale").isNumber())
        return std::nullopt;
    return t.toMap();
}

QList<DettaglioFattura::VoceTotale> DettaglioFattura::vociTotaliDocumento(const ValueMap& totali)
{
    QList<VoceTotale> out;
    const auto voce = [&](QStringView chiave, const QString& etichetta, double segno = 1) {
        const Value v = totali.value(chiave);
        if (v.isNumber())
            out.append({etichetta, euro2(segno * v.toDouble())});
    };
    voce(u"contributoCassa", QStringLiteral("di cui contributo cassa previdenziale"));
    voce(u"arrotondamento", QStringLiteral("Arrotondamento"));
    voce(u"importoBollo", QStringLiteral("Imposta di bollo"));
    voce(u"ritenuta", QStringLiteral("Ritenuta d'acconto"), -1);
    voce(u"nettoAPagare", QStringLiteral("Netto a pagare"));
    return out;
}

QString DettaglioFattura::notaDifferenza(const ValueMap& totali)
{
    const Value d = totali.value(u"differenza");
    if (!d.isNumber())
        return {};
    const QString totale = euro2(totali.value(u"totale").toDouble(0));
    return QStringLiteral("Le righe sommano %1 con l'IVA, il totale del documento è %2: %3 di differenza.")
        .arg(euro2(totali.value(u"totaleRighe").toDouble(0)), totale, euro2(d.toDouble()));
}

QString DettaglioFattura::importo(double valore) const
{
    if (notaCredito() && std::abs(valore) > 0.004)
        return QString(QChar(0x2212)) + euro2(std::abs(valore));
    return euro2(valore);
}

AzioniDettaglio DettaglioFattura::azioni(bool conPayload, bool originaleDisponibile, bool contoAbilitato) const
{
    AzioniDettaglio a;
    const bool nc = notaCredito();
    const bool ricevuta = daPagare();
    const bool stornata = this->stornata();
    a.sollecito = !nc && !ricevuta && !m_pagata && !stornata;
    a.linkCarta = a.sollecito && haId() && contoAbilitato;
    a.ricevuta = !nc && !ricevuta && m_pagata && !stornata;
    a.duplica = !nc && !ricevuta;
    a.modoOriginale = !conPayload && originaleDisponibile;
    a.xml = !ricevuta && originaleDisponibile;
    a.emessa = !ricevuta;
    a.bloccoPagamento = haId() && !nc;
    return a;
}

QString DettaglioFattura::titoloBarra() const
{
    return QStringLiteral("Fattura n. ") + numero();
}

QString DettaglioFattura::testoStato() const
{
    const bool ricevuta = daPagare();
    if (stornata())
        return ScadenzaFattura::testoStornata(testo(m_mappa, u"notaStorno"));
    if (m_pagata)
        return ricevuta ? QStringLiteral("Pagata") : QStringLiteral("Incassata");
    if (versato() > 0)
        return QStringLiteral("Acconto ") + euro2(versato()) + QStringLiteral(" · residuo ") + euro2(residuo());
    return ricevuta ? QStringLiteral("Da pagare") : QStringLiteral("Da incassare");
}

QString DettaglioFattura::testoPulsantePagata() const
{
    const bool ricevuta = daPagare();
    if (m_pagata)
        return ricevuta ? QStringLiteral("Segna da pagare") : QStringLiteral("Segna da incassare");
    return ricevuta ? QStringLiteral("Segna pagata") : QStringLiteral("Segna incassata");
}

QString DettaglioFattura::notaSenzaPayload(bool originaleDisponibile) const
{
    const bool ricevuta = daPagare();
    if (originaleDisponibile)
        return ricevuta
                   ? QStringLiteral("Prendo la fattura dal servizio di fatturazione elettronica e te ne mostro il "
                                    "contenuto in chiaro. Il documento fiscale resta quello inviato dal fornitore.")
                   : QStringLiteral("Prendo il documento dal servizio di fatturazione elettronica e te ne mostro "
                                    "il contenuto in chiaro.");
    return ricevuta ? QStringLiteral("Anteprima non disponibile: il documento è stato importato e non ne abbiamo le "
                                     "righe. L'originale è la fattura che ti ha inviato il fornitore.")
                    : QStringLiteral("Anteprima non disponibile: la fattura è stata importata e non ne abbiamo le "
                                     "righe. L'originale è quello già trasmesso allo SdI.");
}

QString DettaglioFattura::notaCortesia(bool xml)
{
    return xml ? QStringLiteral("Il PDF è una copia di cortesia. La fattura fiscale è il file XML trasmesso allo SdI: "
                                "lo scarichi da qui.")
               : QStringLiteral("Il PDF è una copia di cortesia. La fattura fiscale è quella già trasmessa allo SdI.");
}

QString DettaglioFattura::testoLinkPagamento(const QString& link) const
{
    const QString n = numero();
    if (n.isEmpty())
        return QStringLiteral("Puoi pagare la fattura con carta qui: ") + link;
    return QStringLiteral("Puoi pagare la fattura n. ") + n + QStringLiteral(" con carta qui: ") + link;
}

bool DettaglioFattura::ncDa(const ValueMap& payload)
{
    return testo(payload, u"tipoDocumento").startsWith(u"TD04");
}

QString DettaglioFattura::titoloSchermoDa(const ValueMap& payload)
{
    return ncDa(payload) ? QStringLiteral("Nota di credito") : QStringLiteral("Fattura");
}

QString DettaglioFattura::titoloDa(const ValueMap& payload)
{
    return ncDa(payload) ? QStringLiteral("NOTA DI CREDITO") : QStringLiteral("FATTURA");
}

QString DettaglioFattura::titoloPdf() const
{
    return notaCredito() ? QStringLiteral("NOTA DI CREDITO") : QStringLiteral("FATTURA");
}

QString DettaglioFattura::titoloSchermo() const
{
    return notaCredito() ? QStringLiteral("Nota di credito") : QStringLiteral("Fattura");
}

QList<DettaglioFattura::RigaMostrata> DettaglioFattura::righeMostrate(const ValueMap& payload)
{
    QList<RigaMostrata> out;
    for (const Value& v : payload.value(u"righe").toList()) {
        if (!v.isMap())
            continue;
        const ValueMap& r = v.toMap();
        const double quantita = r.value(u"quantita").toDouble(1);
        const double p = r.value(u"prezzoUnitario").toDouble(0);
        const double al = r.value(u"aliquota").toDouble(22);
        out.append({testo(r, u"descrizione"),
                    quantitaMostrata(quantita) + QStringLiteral(" × ") + euro2(p) + QStringLiteral(" · IVA ") +
                        quantitaTonda(al) + u'%',
                    euro2(quantita * p)});
    }
    return out;
}

std::optional<PrefillFattura> DettaglioFattura::duplicato(const std::optional<ValueMap>& payload) const
{
    if (!payload)
        return std::nullopt;
    // Only the rows that are maps are copied.
    ValueList soloMappe;
    for (const Value& r : payload->value(u"righe").toList()) {
        if (r.isMap())
            soloMappe.append(r);
    }
    if (soloMappe.isEmpty())
        return std::nullopt;
    ValueMap copia = *payload;
    copia.insert(QStringLiteral("righe"), soloMappe);
    PrefillFattura p;
    try {
        p = PrefillFattura::duplicato(copia);
    } catch (const RecordTypeError&) {
        return std::nullopt;
    }
    if (p.cliente && p.cliente->denominazione.isEmpty())
        p.cliente->denominazione = clienteNome();
    return p;
}
