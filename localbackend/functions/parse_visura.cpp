#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/file_inviato.h"
#include "localbackend/functions/function_registry.h"

#include <QByteArray>

// parseVisura: the reading of a registry extract needs the AI service, which
// the local backend does not have. The request is checked as the real one
// would be, then refused with UNAVAILABLE.
void registerParseVisura(FunctionRegistry& registry)
{
    registry.addPure(QStringLiteral("parseVisura"), [](const Value& data) -> Value {
        const ValueMap args = data.toMap();
        FileInviato::tipoPdfOFoto(args);
        FileInviato::contenuto(args);
        throw FunctionError(QStringLiteral("UNAVAILABLE"),
                            QStringLiteral("Lettura della visura non disponibile sul backend locale: nessun servizio "
                                           "di lettura collegato. Compila i dati a mano."));
    });
}
