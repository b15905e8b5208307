#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/file_inviato.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/lettura_documenti.h"
#include "localbackend/functions/ocr_testo.h"

#include "core/readers/fattura_xml_reader.h"

#include <QByteArray>
#include <QDebug>

namespace parsedoc {

// The document's text (text layer or recognition) through the rule set; nothing found is unavailable.
ValueMap daTesto(const ValueMap& args, const QByteArray& bytes, ValueMap (*regole)(const QString&), const QString& cosa,
                 const QString& chiave)
{
    const OcrTesto::Messaggio messaggio{QStringLiteral("Lettura ") + cosa +
                                            QStringLiteral(" non disponibile sul backend locale"),
                                        QStringLiteral("Inserisci i dati a mano.")};
    const QString testo = OcrTesto::testoPerLettura(bytes, args.value(u"mimeType").toString(), messaggio);
    const ValueMap letto = regole(testo);
    if (!letto.contains(chiave))
        OcrTesto::nonDisponibile(messaggio, OcrTesto::motivo(OcrTesto::Esito::letto));
    return letto;
}

} // namespace parsedoc

// parseFattura, parseSpesa, parseBilancio without an AI service: FatturaPA
// files (XML, .p7m, ZIP) through the application's own reader, PDFs through
// their text layer and photos and scans through text recognition, each text
// through a small rule set; anything else is UNAVAILABLE.
void registerParseDocumenti(FunctionRegistry& registry)
{
    registry.addPure(QStringLiteral("parseFattura"), [](const Value& data) -> Value {
        const ValueMap args = data.toMap();
        const QByteArray bytes = FileInviato::contenuto(args);
        const auto& reader = FatturaXmlReader::instance();
        if (const auto xml = reader.xmlDaBytes(bytes)) {
            if (const auto payload = reader.payloadDaXml(*xml)) {
                qDebug().noquote() << "[parseFattura] FatturaPA letta, righe:"
                                   << payload->value(u"righe").toList().size();
                return LetturaDocumenti::fatturaDaPayload(*payload);
            }
        }
        return parsedoc::daTesto(args, bytes, &LetturaDocumenti::fattura, QStringLiteral("della fattura"),
                                 QStringLiteral("importo"));
    });
    registry.addPure(QStringLiteral("parseSpesa"), [](const Value& data) -> Value {
        const ValueMap args = data.toMap();
        return parsedoc::daTesto(args, FileInviato::contenuto(args), &LetturaDocumenti::spesa,
                                 QStringLiteral("dello scontrino"), QStringLiteral("importo"));
    });
    registry.addPure(QStringLiteral("parseBilancio"), [](const Value& data) -> Value {
        const ValueMap args = data.toMap();
        return parsedoc::daTesto(args, FileInviato::contenuto(args), &LetturaDocumenti::bilancio,
                                 QStringLiteral("del bilancio"), QStringLiteral("ricavi"));
    });
}
