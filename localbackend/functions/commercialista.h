#pragma once

class FunctionRegistry;

// mintBrivanaInvite, claimBrivanaInvite, rimuoviCommercialista: the link
// between a client and their accountant, and the chat it opens.
void registerCommercialista(FunctionRegistry& registry);
// askFisco: the tax assistant's sandbox answer.
void registerAskFisco(FunctionRegistry& registry);
