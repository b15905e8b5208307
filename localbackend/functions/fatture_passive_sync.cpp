#include "localbackend/document_store.h"
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/inbox_sandbox.h"

// fatturePassiveSync: the received invoices of the sandbox inbox. The answer
// counts what the inbox held, what was stored for the caller and what was
// addressed to someone else; with no entries read yet, all three are zero.
void registerFatturePassiveSync(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("fatturePassiveSync"), [](FunctionContext& ctx, const Value&) -> Value {
        const QList<VoceInbox> voci = vociInbox(cartellaInbox(ctx.documents.database()));
        const qint64 ricevute = 0;
        const qint64 scartate = 0;
        return ValueMap{{"ricevute", ricevute},
                        {"diagnostica", ValueMap{{"ricevutiDaOpenapi", qint64(voci.size())},
                                                 {"scartatiNonMiei", scartate},
                                                 {"sandbox", true}}}};
    });
}
