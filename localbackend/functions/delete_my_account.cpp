#include "localbackend/account_store.h"
#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/commercialista.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/object_store.h"

#include <QDebug>

namespace {

bool tabellaEsiste(Database& db, const char* nome)
{
    Statement st = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    st.bind(1, QString::fromLatin1(nome));
    return st.step();
}

// The files the backend keeps for the account outside storage: the PDFs sent
// for signing, the invoice files of the exchange's sandbox, and the signing
// pages that show the account's documents.
qint64 rimuoviFileInterni(Database& db, const QString& uid)
{
    qint64 rimossi = 0;
    for (const char* tabella : {"firma_richieste", "sdi_sandbox_invoices"}) {
        if (!tabellaEsiste(db, tabella))
            continue;
        const QByteArray sql = QByteArray("DELETE FROM ") + tabella + " WHERE uid = ?";
        db.prepare(sql.constData()).bind(1, uid).run();
        rimossi += db.changes();
    }
    if (tabellaEsiste(db, "sandbox_pages"))
        db.prepare("DELETE FROM sandbox_pages WHERE json_extract(dati, '$.uid') = ?").bind(1, uid).run();
    return rimossi;
}

} // namespace

// deleteMyAccount: the caller's account, users/{uid} with everything under it,
// the caller's own switches kept beside it, its links and chats with an
// accountant, its invitations, and the caller's stored files.
void registerDeleteMyAccount(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("deleteMyAccount"), [](FunctionContext& ctx, const Value&) -> Value {
        // A session from before the last password change does not get to delete the account.
        const std::optional<Account> account = ctx.accounts.byUid(ctx.uid);
        if (account && account->issuedBeforeValidSince(ctx.tokenIssuedAt))
            throw FunctionError(QStringLiteral("UNAUTHENTICATED"), QStringLiteral("TOKEN_EXPIRED"));
        chiudiCollegamentiDiAccountEliminato(ctx, ctx.uid);
        const QString userPath = QStringLiteral("users/") + ctx.uid;
        // The documents go afterwards, in batches beside the writes of others. The
        // account goes now, in this transaction, so no token reaches what is left.
        ctx.documents.markTreeForRemoval(userPath);
        ctx.documents.markTreeForRemoval(QStringLiteral("ondara_sync/") + ctx.uid);
        const qint64 files = ctx.objects.removeWithPrefix(userPath + u'/') +
                             rimuoviFileInterni(ctx.documents.database(), ctx.uid);
        ctx.accounts.remove(ctx.uid);
        qInfo().noquote() << QStringLiteral(
                                 "[functions] deleteMyAccount: account %1 removed with %2 files, its documents follow")
                                 .arg(ctx.uid)
                                 .arg(files);
        return ValueMap{{"deleted", true}};
    });
}
