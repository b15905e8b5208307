#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/file_inviato.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/lettura_documenti.h"
#include "localbackend/functions/testo_pdf.h"

#include "core/readers/fattura_xml_import_service.h"

#include <QByteArray>
#include <QDebug>

namespace parsedoc {

[[noreturn]] void nonDisponibile(const QString& cosa)
{
    throw FunctionError(QStringLiteral("UNAVAILABLE"),
                        QStringLiteral("Lettura ") + cosa +
                            QStringLiteral(" non disponibile sul backend locale: dal file non si ricava alcun dato "
                                           "(serve un PDF con testo; le foto non si leggono qui). Inserisci i dati a mano."));
}

// The PDF's text through the rule set; a photo or a PDF with nothing to find is unavailable.
ValueMap daPdf(const QByteArray& bytes, const QString& mime, ValueMap (*regole)(const QString&), const QString& cosa,
               const QString& chiave)
{
    if (mime != u"application/pdf")
        nonDisponibile(cosa);
    const std::optional<QString> testo = TestoPdf::estrai(bytes);
    if (!testo)
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Il file inviato non è un PDF leggibile."));
    const ValueMap letto = regole(*testo);
    if (!letto.contains(chiave))
        nonDisponibile(cosa);
    return letto;
}

} // namespace parsedoc

// parseFattura, parseSpesa, parseBilancio without an AI service: FatturaPA
// files (XML, .p7m, ZIP) through the application's own reader, PDFs through
// their text layer and small rule sets; anything else is UNAVAILABLE.
void registerParseDocumenti(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("parseFattura"), [](FunctionContext&, const Value& data) -> Value {
        const ValueMap args = data.toMap();
        const QByteArray bytes = FileInviato::contenuto(args);
        const auto& reader = FatturaXmlImportService::instance();
        if (const auto xml = reader.xmlDaBytes(bytes)) {
            if (const auto payload = reader.payloadDaXml(*xml)) {
                qDebug().noquote() << "[parseFattura] FatturaPA letta, righe:" << payload->value(u"righe").toList().size();
                return LetturaDocumenti::fatturaDaPayload(*payload);
            }
        }
        return parsedoc::daPdf(bytes, args.value(u"mimeType").toString(), &LetturaDocumenti::fattura,
                               QStringLiteral("della fattura"), QStringLiteral("importo"));
    });
    registry.add(QStringLiteral("parseSpesa"), [](FunctionContext&, const Value& data) -> Value {
        const ValueMap args = data.toMap();
        return parsedoc::daPdf(FileInviato::contenuto(args), args.value(u"mimeType").toString(), &LetturaDocumenti::spesa,
                               QStringLiteral("dello scontrino"), QStringLiteral("importo"));
    });
    registry.add(QStringLiteral("parseBilancio"), [](FunctionContext&, const Value& data) -> Value {
        const ValueMap args = data.toMap();
        return parsedoc::daPdf(FileInviato::contenuto(args), args.value(u"mimeType").toString(),
                               &LetturaDocumenti::bilancio, QStringLiteral("del bilancio"), QStringLiteral("ricavi"));
    });
}
