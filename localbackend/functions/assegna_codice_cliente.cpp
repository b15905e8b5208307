#include "localbackend/crypto.h"
#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/server_clock.h"

namespace {

// Letters and digits that cannot be mistaken for one another when read aloud or copied by hand.
QString newCode()
{
    static const char alphabet[] = "ACDEFGHJKLMNPQRTUVWXY34679";
    const QByteArray bytes = Crypto::randomBytes(8);
    QString code = QStringLiteral("BRV-");
    for (char c : bytes)
        code += QLatin1Char(alphabet[static_cast<unsigned char>(c) % (sizeof alphabet - 1)]);
    return code;
}

QString codeOf(Database& db, const QString& uid)
{
    Statement st = db.prepare("SELECT code FROM customer_codes WHERE uid = ?");
    st.bind(1, uid);
    return st.step() ? st.text(0) : QString();
}

bool codeTaken(Database& db, const QString& code)
{
    Statement st = db.prepare("SELECT 1 FROM customer_codes WHERE code = ?");
    st.bind(1, code);
    return st.step();
}

} // namespace

// assegnaCodiceCliente: the caller's customer code, made once and kept in the
// backend's own table (the user document can be written by its owner, so it is
// only a copy); the copy `codiceCliente` of users/{uid} is put right when it is missing or differs.
void registerAssegnaCodiceCliente(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("assegnaCodiceCliente"), [](FunctionContext& ctx, const Value&) -> Value {
        Database& db = ctx.documents.database();
        db.exec("CREATE TABLE IF NOT EXISTS customer_codes (uid TEXT PRIMARY KEY, code TEXT NOT NULL UNIQUE)");
        QString code = codeOf(db, ctx.uid);
        if (code.isEmpty()) {
            do {
                code = newCode();
            } while (codeTaken(db, code));
            db.prepare("INSERT INTO customer_codes (uid, code) VALUES (?, ?)").bind(1, ctx.uid).bind(2, code).run();
        }
        const QString path = QStringLiteral("users/") + ctx.uid;
        std::optional<StoredDocument> doc = ctx.documents.get(path);
        const Value current = doc ? doc->fields.value(u"codiceCliente") : Value();
        if (current.toMap().value(u"stringValue").toString() != code) {
            const qint64 now = ctx.clock.nowMicros();
            StoredDocument next = doc.value_or(StoredDocument{path, {}, now, now});
            next.fields.insert(QStringLiteral("codiceCliente"), ValueMap{{"stringValue", code}});
            next.updateMicros = now;
            ctx.documents.put(next);
        }
        return ValueMap{{"codiceCliente", code}};
    });
}
