/*
 * Fills a function registry with the backend's built-in functions by calling their registration
 * functions one after another. A new function file has to be called here, or its functions stay
 * unknown to the registry.
 */
#include "localbackend/functions/builtin_functions.h"

#include "localbackend/functions/commercialista.h"
#include "localbackend/functions/commercialista.h"
#include "localbackend/functions/function_registry.h"

void registerBuiltinFunctions(FunctionRegistry& registry)
{
    registerDeleteMyAccount(registry);
    registerAssegnaCodiceCliente(registry);
    registerCompanyLookup(registry);
    registerVerificaVies(registry);
    registerParseVisura(registry);
    registerFicImportClients(registry);
    registerFicImportProducts(registry);
    registerFicSync(registry);
    registerFicAuthUrl(registry);
    registerOndaraSyncOra(registry);
    registerOndaraSyncImposta(registry);
    registerFatturaOpenapi(registry);
    registerFatturaOriginale(registry);
    registerFatturePassiveSync(registry);
    registerParseF24(registry);
    registerParseDocumenti(registry);
    registerInviaEmailCortesia(registry);
    registerFirmaDocumento(registry);
    registerAvviaPagamentoFatturaMypos(registry);
    // This function and the next are not declared in builtin_functions.h, so one of the other
    // includes has to supply them.
    registerCommercialista(registry);
    registerAskFisco(registry);
}
