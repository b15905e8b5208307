/*
 * Declares registration functions that add callable functions to a registry, so that one call site
 * can fill it without knowing how they are implemented. A declaration alone registers nothing:
 * registerBuiltinFunctions has to call it as well.
 */
#pragma once

// A forward declaration is enough, since the registry is only passed by reference here.
class FunctionRegistry;

// One line per function file.
void registerDeleteMyAccount(FunctionRegistry& registry);
void registerAssegnaCodiceCliente(FunctionRegistry& registry);
void registerCompanyLookup(FunctionRegistry& registry);
void registerVerificaVies(FunctionRegistry& registry);
void registerParseVisura(FunctionRegistry& registry);
void registerFicImportClients(FunctionRegistry& registry);
void registerFicImportProducts(FunctionRegistry& registry);
void registerFicSync(FunctionRegistry& registry);
void registerFicAuthUrl(FunctionRegistry& registry);
void registerOndaraSyncOra(FunctionRegistry& registry);
void registerOndaraSyncImposta(FunctionRegistry& registry);
void registerFatturaOpenapi(FunctionRegistry& registry);
void registerFatturaOriginale(FunctionRegistry& registry);
void registerFatturePassiveSync(FunctionRegistry& registry);
void registerParseF24(FunctionRegistry& registry);
void registerParseDocumenti(FunctionRegistry& registry);
void registerInviaEmailCortesia(FunctionRegistry& registry);
void registerFirmaDocumento(FunctionRegistry& registry);
void registerAvviaPagamentoFatturaMypos(FunctionRegistry& registry);
