#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"

#include <QByteArray>

// parseVisura: the reading of a registry extract needs the AI service, which
// the local backend does not have. The request is checked as the real one
// would be, then refused with UNAVAILABLE.
void registerParseVisura(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("parseVisura"), [](FunctionContext&, const Value& data) -> Value {
        const ValueMap args = data.toMap();
        const QString mime = args.value(u"mimeType").toString();
        static const QStringList tipi = {QStringLiteral("application/pdf"), QStringLiteral("image/png"),
                                         QStringLiteral("image/jpeg"), QStringLiteral("image/webp")};
        if (!tipi.contains(mime))
            throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                                QStringLiteral("Tipo di file non gestito: usa un PDF o una foto (JPG, PNG, WEBP)."));
        const auto bytes = QByteArray::fromBase64Encoding(args.value(u"dataBase64").toString().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes || bytes.decoded.isEmpty())
            throw FunctionError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Il file inviato è vuoto o illeggibile."));
        throw FunctionError(QStringLiteral("UNAVAILABLE"),
                            QStringLiteral("Lettura della visura non disponibile sul backend locale: nessun servizio "
                                           "di lettura collegato. Compila i dati a mano."));
    });
}
