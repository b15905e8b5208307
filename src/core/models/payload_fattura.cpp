/*
 * Builds the invoice map from named data and reads its rows and customer back out of it. Building
 * goes key by key in a fixed order, with the payment part made by mappaPagamento and blank
 * optional texts left out. Reading fills missing keys with defaults; text fields accept any kind
 * of value, while numbers and containers of the wrong kind throw.
 */
#include "core/models/payload_fattura.h"

#include "core/models/map_read.h"

namespace {

// Trims the text and writes no key at all when nothing is left, so a reader meets an absent key
// and not an empty one.
void appendTestoPayload(ValueMap& m, const QString& key, const QString& text)
{
    const QString t = text.trimmed();
    if (!t.isEmpty())
        m.append(key, t);
}

ValueMap mappaPagamento(const DatiPayloadFattura& d)
{
    ValueMap p;
    p.append(QStringLiteral("modalita"), d.modalita.trimmed());
    // With no instalment or just one the payment is complete (TP02); from two on it is by
    // instalments (TP01).
    p.append(QStringLiteral("condizioni"), d.rate.size() < 2 ? QStringLiteral("TP02") : QStringLiteral("TP01"));
    appendTestoPayload(p, QStringLiteral("iban"), d.iban);
    appendTestoPayload(p, QStringLiteral("beneficiario"), d.beneficiario);
    if (!d.rate.isEmpty()) {
        ValueList rate;
        rate.reserve(d.rate.size());
        for (const RataFattura& r : d.rate) {
            ValueMap e;
            // An instalment without a date omits the key, but one without an amount still writes
            // 0.
            if (r.scadenza)
                e.append(QStringLiteral("scadenza"), isoDate(*r.scadenza));
            e.append(QStringLiteral("importo"), r.importo.value_or(0.0));
            rate.append(std::move(e));
        }
        p.append(QStringLiteral("rate"), std::move(rate));
    }
    if (d.senzaDatiPagamento)
        p.append(QStringLiteral("senzaDatiPagamento"), true);
    return p;
}

// The value's text, or nothing when absent or null.
std::optional<QString> testoPayload(const ValueMap& m, QStringView key)
{
    const Value* v = m.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    // A stored value that is not a string is taken in its text form, so these fields do not throw
    // as MapRead::optText would.
    return v->isString() ? v->toString() : v->textForm();
}

} // namespace

QString isoDate(const QDate& data)
{
    return QStringLiteral("%1-%2-%3")
        .arg(data.year(), 4, 10, QChar(u'0'))
        .arg(data.month(), 2, 10, QChar(u'0'))
        .arg(data.day(), 2, 10, QChar(u'0'));
}

qint64 progressivoDa(const QString& numero)
{
    const QString t = numero.trimmed();
    // The digit check comes before toLongLong because that call would accept a sign: "-5" and
    // "12/A" both give 0, while " 0012 " gives 12. A number too large for 64 bits also gives 0,
    // through `ok`.
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    bool ok = false;
    const qint64 n = t.toLongLong(&ok, 10);
    return ok ? n : 0;
}

PayloadFattura buildFatturaPayload(const DatiPayloadFattura& d)
{
    PayloadFattura m;
    m.reserve(11);
    // A progressive number that is given wins even when it is 0; the number text is parsed only
    // when it is absent.
    m.append(QStringLiteral("progressivo"), d.progressivo ? *d.progressivo : progressivoDa(d.numero));
    m.append(QStringLiteral("numero"), d.numero);
    m.append(QStringLiteral("data"), isoDate(d.data));
    m.append(QStringLiteral("tipoDocumento"), d.tipoDocumento.trimmed());
    m.append(QStringLiteral("divisa"), QStringLiteral("EUR"));
    m.append(QStringLiteral("cedente"), d.cedente);
    m.append(QStringLiteral("cessionario"), d.cliente.toCessionario());
    ValueList righe;
    righe.reserve(d.righe.size());
    for (const RigaFattura& r : d.righe)
        righe.append(r.toMap());
    m.append(QStringLiteral("righe"), std::move(righe));
    m.append(QStringLiteral("pagamento"), mappaPagamento(d));
    appendTestoPayload(m, QStringLiteral("note"), d.note);
    // The linked invoice hangs on its number: if that is blank, its date is dropped as well.
    if (d.numeroCollegata && !d.numeroCollegata->trimmed().isEmpty()) {
        ValueMap c;
        c.append(QStringLiteral("numero"), d.numeroCollegata->trimmed());
        if (d.dataCollegata)
            c.append(QStringLiteral("data"), isoDate(*d.dataCollegata));
        m.append(QStringLiteral("fatturaCollegata"), std::move(c));
    }
    return m;
}

QList<RigaFattura> righeDaPayload(const PayloadFattura& payload)
{
    QList<RigaFattura> out;
    const std::optional<ValueList> righe = MapRead::list(payload, u"righe");
    if (!righe)
        return out;
    out.reserve(righe->size());
    for (const Value& v : *righe) {
        // A null element is not a map either, so it throws and no partial list is returned.
        if (!v.isMap())
            MapRead::fail(u"righe", v, "map");
        const ValueMap& m = v.toMap();
        RigaFattura r;
        r.descrizione = testoPayload(m, u"descrizione").value_or(QString());
        // A row that lacks these keys reads as quantity 1, price 0 and rate 22.
        r.quantita = MapRead::real(m, u"quantita", 1);
        r.prezzoUnitario = MapRead::real(m, u"prezzoUnitario", 0);
        r.aliquota = MapRead::real(m, u"aliquota", 22);
        r.codice = testoPayload(m, u"codice");
        r.natura = testoPayload(m, u"natura");
        out.append(std::move(r));
    }
    return out;
}

ClienteFattura clienteDaPayload(const PayloadFattura& payload)
{
    // A payload without a customer reads as an empty map, so every field below takes its default
    // instead of throwing.
    const ValueMap m = MapRead::map(payload, u"cessionario").value_or(ValueMap());
    ClienteFattura c;
    c.denominazione = testoPayload(m, u"denominazione").value_or(QString());
    c.piva = testoPayload(m, u"piva");
    c.codiceFiscale = testoPayload(m, u"codiceFiscale");
    c.indirizzo = testoPayload(m, u"indirizzo").value_or(QString());
    c.cap = testoPayload(m, u"cap").value_or(QString());
    c.comune = testoPayload(m, u"comune").value_or(QString());
    c.provincia = testoPayload(m, u"provincia").value_or(QString());
    // The defaults here and on the next line replace only absent or null values; a stored empty
    // string is kept.
    c.nazione = testoPayload(m, u"nazione").value_or(QStringLiteral("IT"));
    c.codiceDestinatario = testoPayload(m, u"codiceDestinatario").value_or(QStringLiteral("0000000"));
    c.pec = testoPayload(m, u"pec");
    return c;
}
