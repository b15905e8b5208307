#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"

// The local backend cannot be linked to Fatture in Cloud, so its imports
// answer as the real ones do for an account that is not linked.
namespace {

void nonCollegato(FunctionRegistry& registry, const QString& nome, const QString& cosa)
{
    registry.add(nome, [cosa](FunctionContext&, const Value&) -> Value {
        throw FunctionError(QStringLiteral("FAILED_PRECONDITION"),
                            QStringLiteral("Fatture in Cloud non collegato: collega il tuo account prima di "
                                           "importare ")
                                + cosa + u'.');
    });
}

} // namespace

void registerFicImportClients(FunctionRegistry& registry)
{
    nonCollegato(registry, QStringLiteral("ficImportClients"), QStringLiteral("i clienti"));
}

void registerFicImportProducts(FunctionRegistry& registry)
{
    nonCollegato(registry, QStringLiteral("ficImportProducts"), QStringLiteral("i prodotti"));
}
