/*
 * Converts invoice register entries to and from stored maps, and derives such an entry from an
 * issued-invoice record. The derived entry takes its id from date, number and document type, so
 * the same record leads to the same id on each run. Number cleaning and the in-force test are
 * borrowed from FatturaEmessa, which keeps the register and the issued records on one set of
 * rules.
 */
#include "core/models/fattura_doc.h"

#include "core/models/data_ignota.h"
#include "core/models/fattura_emessa.h"
#include "core/models/map_read.h"
#include "core/money.h"

#include <cmath>

FatturaDoc FatturaDoc::fromDoc(const QString& id, const ValueMap& m)
{
    FatturaDoc f;
    f.id = id;
    const Value* data = m.find(u"data");
    // Only an absent or null date is tolerated and flagged; one of another type, a text included,
    // goes to MapRead::fail.
    if (!data || data->isNull()) {
        f.data = dataIgnota();
        f.dataMancante = true;
    } else if (data->isTimestamp() || data->isDateTime()) {
        f.data = data->toDateTime();
    } else {
        MapRead::fail(u"data", *data, "timestamp");
    }
    f.imponibile = MapRead::real(m, u"imponibile", 0);
    f.iva = MapRead::real(m, u"iva", 0);
    f.importo = MapRead::real(m, u"importo", 0);
    f.numero = MapRead::optText(m, u"numero");
    f.emessa = MapRead::boolean(m, u"emessa", true);
    f.controparteNome = MapRead::optText(m, u"controparteNome");
    f.contropartePiva = MapRead::optText(m, u"contropartePiva");
    return f;
}

ValueMap FatturaDoc::toMap() const
{
    ValueMap m;
    m.reserve(9);
    m.append(QStringLiteral("data"), RestTimestamp::fromDateTime(data));
    m.append(QStringLiteral("imponibile"), imponibile);
    m.append(QStringLiteral("iva"), iva);
    m.append(QStringLiteral("importo"), importo);
    m.append(QStringLiteral("numero"), MapRead::orNull(numero));
    m.append(QStringLiteral("emessa"), emessa);
    m.append(QStringLiteral("controparteNome"), MapRead::orNull(controparteNome));
    m.append(QStringLiteral("contropartePiva"), MapRead::orNull(contropartePiva));
    m.append(QStringLiteral("createdAt"), RestServerTime{});
    return m;
}

QString FatturaDoc::idEmessa(const QDateTime& data, const QString& numero, const QString& tipoDocumento)
{
    QString pulito = FatturaEmessa::numeroPulito(numero);
    // Only a blank number gets here: "//" cleans to "-", which is not empty and stays in the id.
    if (pulito.isEmpty())
        pulito = QString::number(data.toMSecsSinceEpoch());
    const QString tipo = tipoDocumento.trimmed().toUpper();
    // An empty type counts as TD01 and adds nothing. For number "15/A" in 2026, TD01 gives
    // em_2026_15-A and TD04 gives em_2026_TD04_15-A.
    const QString parteTipo = tipo.isEmpty() || tipo.startsWith(u"TD01") ? QString() : tipo + u'_';
    // The year is the local one: 31 December 2025 at 23:30 UTC belongs to 2026 where local time is
    // an hour ahead.
    return QStringLiteral("em_") + QString::number(data.toLocalTime().date().year()) + u'_' + parteTipo + pulito;
}

std::optional<FatturaDoc> FatturaDoc::daEmessa(const ValueMap& record)
{
    const Value tipoValore = record.value(u"tipoDocumento");
    const QString tipo = tipoValore.isNull() ? QStringLiteral("TD01") : tipoValore.textForm();
    const double segno = tipo.trimmed().toUpper().startsWith(u"TD04") ? -1.0 : 1.0;
    if (!FatturaEmessa::emessaReale(record))
        return std::nullopt;
    const Value data = record.value(u"data");
    // Unlike fromDoc, a date of another type yields no entry here instead of an error.
    if (!data.isTimestamp() && !data.isDateTime())
        return std::nullopt;
    const double imponibile = MapRead::real(record, u"imponibile", 0);
    const double imposta = MapRead::real(record, u"imposta", 0);
    // Both amounts must be zero to drop the record, so 100 without tax is kept. A total alone is
    // not enough.
    if (Money::isZero(imponibile) && Money::isZero(imposta))
        return std::nullopt;
    const double totale = MapRead::real(record, u"totale", imponibile + imposta);
    const Value numeroValore = record.value(u"numero");
    const QString numero = numeroValore.isNull() ? QString() : numeroValore.textForm();
    const Value nomeValore = record.value(u"clienteNome");
    const QString nome = nomeValore.isNull() ? QString() : nomeValore.textForm();

    FatturaDoc f;
    f.data = data.toDateTime();
    f.id = idEmessa(f.data, numero, tipo);
    // The sign comes from the document type alone: 100 and -100 on a TD04 both become -100.
    f.imponibile = std::fabs(imponibile) * segno;
    f.iva = std::fabs(imposta) * segno;
    f.importo = std::fabs(totale) * segno;
    if (!numero.isEmpty())
        f.numero = numero;
    if (!nome.isEmpty())
        f.controparteNome = nome;
    // The VAT number comes from the customer block the invoice was sent with; a
    // record without one must not blank a number stored on the entry.
    const Value payload = record.value(u"payload");
    if (payload.isMap()) {
        const Value piva = payload.toMap().value(u"cessionario").toMap().value(u"piva");
        if (piva.isString() && !piva.toString().trimmed().isEmpty())
            f.contropartePiva = piva.toString().trimmed();
    }
    return f;
}
