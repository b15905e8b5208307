#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"

// ficImportClients: the local backend cannot be linked to Fatture in Cloud,
// so it answers as the real one does for an account that is not linked.
void registerFicImportClients(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("ficImportClients"), [](FunctionContext&, const Value&) -> Value {
        throw FunctionError(QStringLiteral("FAILED_PRECONDITION"),
                            QStringLiteral("Fatture in Cloud non collegato: collega il tuo account prima di "
                                           "importare i clienti."));
    });
}
