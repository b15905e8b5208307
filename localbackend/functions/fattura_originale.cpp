#include "localbackend/document_store.h"
#include "localbackend/functions/archivio_fatture_sandbox.h"
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/typed_value_conversions.h"

namespace {

QString testoTipizzato(const Value& typed)
{
    return typed.toMap().value(u"stringValue").toString().trimmed();
}

// The intermediary's id of a stored invoice: `openapiId`, else the `id` of `rispostaSdi`.
QString idSdi(const StoredDocument& doc)
{
    const QString openapiId = testoTipizzato(doc.fields.value(u"openapiId"));
    if (!openapiId.isEmpty())
        return openapiId;
    const ValueMap risposta = doc.fields.value(u"rispostaSdi").toMap().value(u"mapValue").toMap();
    return testoTipizzato(risposta.value(u"fields").toMap().value(u"id"));
}

FunctionError nonDisponibile(const QString& motivo)
{
    return FunctionError(QStringLiteral("NOT_FOUND"), motivo);
}

} // namespace

// fatturaOriginale: the FatturaPA file the sandbox SdI keeps for one of the
// caller's invoices, found through the caller's own record of it; for an entry
// of the register without a kept file, the payload stored with it.
void registerFatturaOriginale(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("fatturaOriginale"), [](FunctionContext& ctx, const Value& data) -> Value {
        const ValueMap args = data.toMap();
        const QString docId = args.value(u"docId").toString().trimmed();
        if (docId.isEmpty() || docId.contains(u'/') || docId == u"." || docId == u"..")
            throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                                QStringLiteral("Manca l'identificativo del documento."));
        const QString collezione = args.value(u"inArchivio").toBool() ? QStringLiteral("fatture")
                                                                      : QStringLiteral("fatture_emesse");
        const std::optional<StoredDocument> doc = ctx.documents.get(
            QStringLiteral("users/%1/%2/%3").arg(ctx.uid, collezione, docId));
        if (!doc)
            throw nonDisponibile(QStringLiteral("Non trovo questo documento tra le tue fatture."));
        const QString id = idSdi(*doc);
        const std::optional<OriginaleSandbox> originale =
            id.isEmpty() ? std::nullopt : ArchivioFattureSandbox(ctx.documents.database()).trova(ctx.uid, id);
        // A received entry whose file was not kept still has the payload read from it.
        const Value payload = TypedValue::semplice(doc->fields.value(u"payload"));
        if (!originale && args.value(u"inArchivio").toBool() && payload.isMap())
            return ValueMap{{"origine", QStringLiteral("sandbox")}, {"payload", payload}};
        if (id.isEmpty())
            throw nonDisponibile(QStringLiteral("Questo documento non è passato dallo SdI: non ha un originale."));
        if (!originale)
            throw nonDisponibile(QStringLiteral("L'originale di questo documento non è disponibile."));
        return ValueMap{{"origine", QStringLiteral("sandbox")},
                        {"xmlBase64", QString::fromLatin1(originale->contenuto.toBase64())},
                        {"contentType", originale->contentType}};
    });
}
