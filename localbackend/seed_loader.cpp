#include "localbackend/seed_loader.h"

#include "core/json.h"
#include "localbackend/account_store.h"
#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/firestore_names.h"
#include "localbackend/functions/inbox_sandbox.h"
#include "localbackend/functions/typed_value_conversions.h"
#include "localbackend/password_hash.h"
#include "localbackend/private_files.h"
#include "localbackend/server_clock.h"
#include "localbackend/typed_value.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// A seed file is one JSON object:
//
//   {
//     "accounts": [
//       {"email": "demo@example.org", "password": "…", "displayName": "…", "localId": "optional fixed uid"}
//     ],
//     "documents": [
//       {"path": "app_config/forfettario_rates", "data": {"anno": 2026, "impostaStd": 0.15, …}}
//     ]
//   }
//
// Document data are plain JSON: whole numbers become integerValue, numbers with a
// point doubleValue, texts stringValue, lists arrayValue and objects mapValue.
// The seed is applied on every start: an account that exists gets the seed's
// password (when it differs) and name again, and each listed document is written whole.
//
// A timestamp is written as an object of the one key "timestampValue" holding its
// RFC 3339 text, as Firestore writes it: {"data": {"createdAt": {"timestampValue": "2026-01-08T10:00:00Z"}}}.
//
// Received invoices: inbox/<uid>/ beside the seed file is copied into the data
// folder's inbox/<uid>/ when that folder holds no files yet.

namespace {

[[noreturn]] void bad(const QString& what)
{
    throw BrivanaError(QStringLiteral("seed: ") + what);
}

bool isTimestamp(const Value& plain)
{
    const ValueMap& m = plain.toMap();
    return m.size() == 1 && m.begin()->first == u"timestampValue" && m.begin()->second.isString();
}

// Plain to typed like TypedValue, with the seed's timestamps kept as typed already.
Value typedInner(const Value& plain)
{
    if (plain.isMap()) {
        if (isTimestamp(plain))
            return plain;
        ValueMap fields;
        for (const auto& [k, v] : plain.toMap())
            fields.insert(k, typedInner(v));
        return ValueMap{{"mapValue", fields.isEmpty() ? ValueMap() : ValueMap{{"fields", fields}}}};
    }
    if (plain.isList()) {
        ValueList values;
        for (const Value& e : plain.toList()) {
            if (e.isList())
                bad(QStringLiteral("a list cannot hold a list"));
            values.append(typedInner(e));
        }
        return ValueMap{{"arrayValue", values.isEmpty() ? ValueMap() : ValueMap{{"values", values}}}};
    }
    return TypedValue::tipizzato(plain);
}

// The seed names no references; typed values are checked against a root of its own.
const QString kSeedRoot = QStringLiteral("projects/seed/databases/(default)/documents");

} // namespace

SeedLoader::SeedLoader(AccountStore& accounts, DocumentStore& documents, ServerClock& clock)
    : m_accountStore(accounts), m_documentStore(documents), m_clock(clock)
{}

void SeedLoader::load(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        bad(QStringLiteral("cannot read %1: %2").arg(file, in.errorString()));
    ValueMap seed;
    try {
        seed = Json::parseObject(in.readAll());
    } catch (const JsonError& e) {
        bad(e.message());
    }

    Transaction tx(m_documentStore.database());
    for (const Value& entry : seed.value(u"accounts").toList()) {
        const ValueMap a = entry.toMap();
        const QString email = a.value(u"email").toString().trimmed();
        const QString password = a.value(u"password").toString();
        if (email.isEmpty() || password.size() < 6)
            bad(QStringLiteral("every account needs an e-mail and a password of at least 6 characters"));
        std::optional<Account> existing = m_accountStore.byEmail(email);
        const QString uid = existing ? existing->uid
                                     : m_accountStore.create(email, password, a.value(u"localId").toString()).uid;
        // Only a changed password is set again: setting it revokes the account's sessions.
        if (existing && !PasswordHash::matches(password, existing->passwordHash))
            m_accountStore.setPassword(uid, password);
        if (a.contains(u"displayName"))
            m_accountStore.setDisplayName(uid, a.value(u"displayName").toString());
        ++m_accounts;
    }
    for (const Value& entry : seed.value(u"documents").toList()) {
        const ValueMap d = entry.toMap();
        const QString path = d.value(u"path").toString();
        try {
            if (!FirestoreNames::isDocumentPath(FirestoreNames::splitPath(path)))
                bad(QStringLiteral("\"%1\" is not a document path").arg(path));
        } catch (const BrivanaError& e) {
            bad(QStringLiteral("document path \"%1\": %2").arg(path, e.message()));
        }
        if (!d.value(u"data").isMap())
            bad(QStringLiteral("document %1 needs an object \"data\"").arg(path));
        ValueMap fields;
        try {
            fields = TypedValue::normalizeFields(
                typedInner(d.value(u"data")).toMap().value(u"mapValue").toMap().value(u"fields"), path, kSeedRoot);
        } catch (const BrivanaError& e) {
            bad(QStringLiteral("document %1: %2").arg(path, e.message()));
        }
        const qint64 now = m_clock.nowMicros();
        const auto current = m_documentStore.get(path);
        StoredDocument doc{path, std::move(fields), current ? current->createMicros : now, now};
        m_documentStore.put(doc);
        ++m_documents;
    }
    tx.commit();
    copiaInbox(QDir(QFileInfo(file).absolutePath()).filePath(QStringLiteral("inbox")));
}

void SeedLoader::copiaInbox(const QString& cartellaSeed)
{
    const QDir seed(cartellaSeed);
    if (!seed.exists())
        return;
    for (const QString& uid : seed.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString destinazione = cartellaInboxUtente(m_documentStore.database(), uid);
        if (destinazione.isEmpty())
            continue;
        const QDir dest(destinazione);
        if (dest.exists() && !dest.entryList(QDir::Files).isEmpty())
            continue;
        if (!PrivateFiles::ensureDir(QFileInfo(destinazione).absolutePath()) || !PrivateFiles::ensureDir(destinazione))
            bad(QStringLiteral("cannot create ") + destinazione);
        const QDir origine(seed.filePath(uid));
        for (const QString& nome : origine.entryList(QDir::Files, QDir::Name)) {
            QFile in(origine.filePath(nome));
            if (!in.open(QIODevice::ReadOnly) || !PrivateFiles::write(dest.filePath(nome), in.readAll()))
                bad(QStringLiteral("cannot copy %1 into %2").arg(in.fileName(), destinazione));
            ++m_inbox;
        }
        qInfo().noquote() << QStringLiteral("[localbackend] seed inbox: %1 received invoices copied for %2")
                                 .arg(origine.entryList(QDir::Files).size())
                                 .arg(uid);
    }
}
