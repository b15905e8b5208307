#include "core/models/fattura_doc.h"

#include "core/models/map_read.h"

namespace {
} // namespace

FatturaDoc FatturaDoc::fromDoc(const QString& id, const ValueMap& m, const QDateTime& adesso)
{
    FatturaDoc f;
    f.id = id;
    const Value data = m.value(u"data");
    if (data.isNull())
        f.data = adesso;
    else if (data.isTimestamp() || data.isDateTime())
        f.data = data.toDateTime();
    else
        MapRead::fail(u"data", data, "timestamp");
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
