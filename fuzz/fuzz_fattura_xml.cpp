// The FatturaPA reader over any bytes (plain XML, .p7m in DER or base64, zip):
// never a crash or a hang, and a payload, when there is one, is whole.
#include "fuzz_target.h"

#include "core/readers/fattura_xml_reader.h"

#include <QDate>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const FatturaXmlReader& reader = FatturaXmlReader::instance();
    // The text itself, read directly, as a caller holding a text would.
    (void)reader.payloadDaXml(QString::fromUtf8(bytes));
    const std::optional<QString> xml = reader.xmlDaBytes(bytes);
    if (!xml)
        return 0;
    const std::optional<ValueMap> payload = reader.payloadDaXml(*xml);
    if (!payload)
        return 0;
    const QString tipo = payload->value(u"tipoDocumento").toString();
    if (tipo.isEmpty() || tipo != tipo.toUpper())
        std::abort();
    if (!QDate::fromString(payload->value(u"data").toString(), Qt::ISODate).isValid())
        std::abort();
    if (!payload->value(u"righe").isList() || !payload->value(u"bollo").isBool())
        std::abort();
    for (const Value& r : payload->value(u"righe").toList())
        if (!r.toMap().value(u"quantita").isNumber() || !r.toMap().value(u"prezzoUnitario").isNumber())
            std::abort();
    return 0;
}
