#include "localbackend/account_store.h"
#include "localbackend/document_store.h"
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/object_store.h"

#include <QDebug>

// deleteMyAccount: the caller's account, users/{uid} with everything under it,
// the caller's own switches kept beside it, and the caller's stored files.
void registerDeleteMyAccount(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("deleteMyAccount"), [](FunctionContext& ctx, const Value&) -> Value {
        const QString userPath = QStringLiteral("users/") + ctx.uid;
        const qint64 documents = ctx.documents.removeTree(userPath)
                                 + ctx.documents.removeTree(QStringLiteral("ondara_sync/") + ctx.uid);
        const qint64 files = ctx.objects.removeWithPrefix(userPath + u'/');
        ctx.accounts.remove(ctx.uid);
        qInfo().noquote() << QStringLiteral("[functions] deleteMyAccount: account %1 removed with %2 documents and %3 files")
                                 .arg(ctx.uid)
                                 .arg(documents)
                                 .arg(files);
        return ValueMap{{"deleted", true}};
    });
}
