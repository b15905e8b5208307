/*
 * Reads the content and the declared type of an uploaded file from a call's arguments and answers
 * INVALID_ARGUMENT when one is unusable; each function looks at its own argument alone.
 */
#include "localbackend/functions/file_inviato.h"

#include "localbackend/functions/function_registry.h"

#include <QStringList>

QByteArray FileInviato::contenuto(const ValueMap& args)
{
    // With this option a stray character makes the decoding fail instead of being skipped. An
    // empty text decodes without error to no bytes, hence the second test below.
    const auto bytes = QByteArray::fromBase64Encoding(args.value(u"dataBase64").toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes || bytes.decoded.isEmpty())
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                            QStringLiteral("Il file inviato è vuoto o illeggibile."));
    return bytes.decoded;
}

QString FileInviato::tipoPdfOFoto(const ValueMap& args)
{
    const QString mime = args.value(u"mimeType").toString();
    static const QStringList tipi = {QStringLiteral("application/pdf"), QStringLiteral("image/png"),
                                     QStringLiteral("image/jpeg"), QStringLiteral("image/webp")};
    // The match is exact: `image/jpg`, capitals or a parameter after the type are all refused.
    if (!tipi.contains(mime))
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                            QStringLiteral("Tipo di file non gestito: usa un PDF o una foto (JPG, PNG, WEBP)."));
    return mime;
}
