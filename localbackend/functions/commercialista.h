#pragma once

#include <QString>

class FunctionRegistry;

// mintBrivanaInvite, claimBrivanaInvite, rimuoviCommercialista: the link
// between a client and their accountant, and the chat it opens.
void registerCommercialista(FunctionRegistry& registry);

struct FunctionContext;
// For an account being deleted: its links closed, each chat removed with its
// messages (so the other side neither reads nor writes it), the other side's
// mirror of the link cleared, and the invitations it made voided.
void chiudiCollegamentiDiAccountEliminato(FunctionContext& ctx, const QString& uid);
// askFisco: the tax assistant's sandbox answer.
void registerAskFisco(FunctionRegistry& registry);
