#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/file_inviato.h"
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
        const QString mime = FileInviato::tipoPdfOFoto(args);
        const QByteArray bytes = FileInviato::contenuto(args);
        if (mime != u"application/pdf")
            throw FunctionError(QStringLiteral("UNAVAILABLE"), kF24NonLeggibile);
        const std::optional<QString> testo = TestoPdf::estrai(bytes);
        if (!testo)
            throw FunctionError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Il file inviato non è un PDF leggibile."));
        const ValueMap letto = LetturaF24::leggi(TextLines::split(*testo));
        if (!letto.contains(u"tributi") && !letto.contains(u"totale"))
            throw FunctionError(QStringLiteral("UNAVAILABLE"), kF24NonLeggibile);
        qDebug().noquote() << "[parseF24] righe lette:" << letto.value(u"tributi").toList().size();
        return letto;
    });
}
