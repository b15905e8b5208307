#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/file_inviato.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/lettura_f24.h"
#include "localbackend/functions/ocr_testo.h"

#include "core/readers/text_lines.h"

#include <QByteArray>
#include <QDebug>

// parseF24: an F24 PDF through its text layer, a photo or a scan through text
// recognition, each read with the rules of LetturaF24. UNAVAILABLE when
// neither gives a tax line or the balance.
void registerParseF24(FunctionRegistry& registry)
{
    registry.addPure(QStringLiteral("parseF24"), [](const Value& data) -> Value {
        const ValueMap args = data.toMap();
        const QString mime = FileInviato::tipoPdfOFoto(args);
        const QByteArray bytes = FileInviato::contenuto(args);
        const OcrTesto::Messaggio messaggio{QStringLiteral("Lettura dell'F24 non disponibile sul backend locale"),
                                            QStringLiteral("Inserisci l'F24 a mano.")};
        const QString testo = OcrTesto::testoPerLettura(bytes, mime, messaggio);
        const ValueMap letto = LetturaF24::leggi(TextLines::split(testo));
        if (!letto.contains(u"tributi") && !letto.contains(u"totale"))
            OcrTesto::nonDisponibile(messaggio, QStringLiteral("dal file non si ricava alcun tributo né il saldo"));
        qDebug().noquote() << "[parseF24] righe lette:" << letto.value(u"tributi").toList().size();
        return letto;
    });
}
