#include "localbackend/document_store.h"
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/inbox_sandbox.h"

// fatturePassiveSync: the received invoices of the sandbox inbox. `ricevute`
// counts those stored for the caller, `ricevutiDaOpenapi` what the inbox held
// and `scartatiNonMiei` those addressed to someone else. Telling the two apart
// and storing the caller's need the read payloads, which come with the reader:
// until then every entry counts as held and none as stored or discarded.
void registerFatturePassiveSync(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("fatturePassiveSync"), [](FunctionContext& ctx, const Value&) -> Value {
        const QList<VoceInbox> voci = vociInbox(cartellaInbox(ctx.documents.database()));
        return ValueMap{{"ricevute", qint64(0)},
                        {"diagnostica", ValueMap{{"ricevutiDaOpenapi", qint64(voci.size())},
                                                 {"scartatiNonMiei", qint64(0)},
                                                 {"sandbox", true}}}};
    });
}
