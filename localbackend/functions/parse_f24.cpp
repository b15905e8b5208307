#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/lettura_f24.h"
#include "localbackend/functions/testo_pdf.h"

#include "core/readers/text_lines.h"

#include <QByteArray>
#include <QDebug>

namespace {

const QString kF24NonLeggibile = QStringLiteral(
    "Lettura dell'F24 non disponibile sul backend locale: dal file non si ricava alcun tributo né il saldo. "
    "Inserisci l'F24 a mano.");

} // namespace

// parseF24: an F24 PDF read through its text layer with the rules of LetturaF24.
// A photo, or a scan without text, cannot be read here: UNAVAILABLE.
void registerParseF24(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("parseF24"), [](FunctionContext&, const Value& data) -> Value {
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
        if (mime != u"application/pdf")
            throw FunctionError(QStringLiteral("UNAVAILABLE"), kF24NonLeggibile);
        const std::optional<QString> testo = TestoPdf::estrai(bytes.decoded);
        if (!testo)
            throw FunctionError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Il file inviato non è un PDF leggibile."));
        const ValueMap letto = LetturaF24::leggi(TextLines::split(*testo));
        if (!letto.contains(u"tributi") && !letto.contains(u"totale"))
            throw FunctionError(QStringLiteral("UNAVAILABLE"), kF24NonLeggibile);
        qDebug().noquote() << "[parseF24] righe lette:" << letto.value(u"tributi").toList().size();
        return letto;
    });
}
