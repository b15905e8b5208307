/*
 * Owns the stores and API handlers of one data folder and takes a request to the handler its path
 * names. A request is answered either by handle(), on the calling thread, or through startSlow(),
 * which queues its long part for a worker and hands back a Finish that gives the reply when
 * called. On both ways logged() turns exceptions into error replies and writes the log line.
 * handleRead() is handle() inside a read scope of the database, and is also what the queued
 * whole-collection queries run.
 */
#include "localbackend/backend.h"

#include "core/json.h"
#include "localbackend/account_store.h"
#include "localbackend/api_error.h"
#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/firestore_api.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions_api.h"
#include "localbackend/id_token.h"
#include "localbackend/identity_api.h"
#include "localbackend/login_throttle.h"
#include "localbackend/object_store.h"
#include "localbackend/outbox.h"
#include "localbackend/private_files.h"
#include "localbackend/request_auth.h"
#include "localbackend/sandbox_pages.h"
#include "localbackend/seed_loader.h"
#include "localbackend/server_clock.h"
#include "localbackend/slow_work.h"
#include "localbackend/storage_api.h"
#include "localbackend/tree_removals.h"

#include <QDebug>
#include <QDir>
#include <QDateTime>

// Members are built in the order they are declared and destroyed in reverse, so each must stand
// below those it is given: db above the stores, signer and accounts above auth, registry above
// functions. The work queues and the removals stand last, so they are destroyed before the stores
// their work uses.
struct Backend::Parts
{
    Parts(const QString& dataDir, const QString& projectId)
        : projectId(projectId)
        , db(QDir(dataDir).filePath(QStringLiteral("backend.sqlite")))
        , signer(db, projectId)
        , accounts(db)
        , documents(db)
        , objects(db)
        , outbox(QDir(dataDir).filePath(QStringLiteral("outbox")))
        , sandbox(documents, clock)
        , auth(signer, accounts)
        , identity(accounts, signer, throttle, outbox, projectId)
        , firestore(documents, auth, clock, projectId)
        , storage(objects, auth, clock)
        , functions(registry, auth, FunctionsApi::Stores{documents, accounts, objects, clock, &sandbox, &outbox},
                    projectId)
    {
        registerBuiltinFunctions(registry);
    }

    QString projectId;
    Database db;
    ServerClock clock;
    IdTokenSigner signer;
    AccountStore accounts;
    DocumentStore documents;
    ObjectStore objects;
    LoginThrottle throttle;
    Outbox outbox;
    SandboxPages sandbox;
    RequestAuth auth;
    FunctionRegistry registry;
    IdentityApi identity;
    FirestoreApi firestore;
    StorageApi storage;
    FunctionsApi functions;
    SlowWork slow;
    // Queries that read a whole collection, beside the reads of everyone else.
    SlowWork wholeReads{2, 128, 128};
    // A deleted account's documents, after the call that deleted it.
    TreeRemovals removals{documents};
};

Backend::Backend(const QString& dataDir, const QString& projectId)
{
    // A folder left wider by an older run is narrowed before anything is read from it.
    PrivateFiles::tighten(dataDir);
    if (!PrivateFiles::ensureDir(dataDir))
        throw BrivanaError(QStringLiteral("cannot create the data folder ") + dataDir);
    // Parts opens its database file inside the folder, so this cannot come before the folder is
    // known to exist.
    m = std::make_unique<Parts>(dataDir, projectId);
    // What a stop left half removed goes on at once.
    m->removals.kick();
}

// Defined here, where Parts is complete: the unique_ptr could not delete a type the header only
// declares.
Backend::~Backend() = default;

void Backend::loadSeed(const QString& file)
{
    // A seed fills an empty data folder only: started again over its own data,
    // the demo keeps what its user did there (invoices, counters, deletions).
    Statement account = m->db.prepare("SELECT 1 FROM accounts LIMIT 1");
    // One row in either table is enough to leave the seed out, so an account without documents
    // counts as data too. Stored objects are not looked at.
    Statement document = m->db.prepare("SELECT 1 FROM documents LIMIT 1");
    if (account.step() || document.step()) {
        qInfo().noquote()
            << QStringLiteral("[localbackend] seed %1 not applied: the data folder holds data already").arg(file);
        return;
    }
    SeedLoader loader(m->accounts, m->documents, m->clock);
    loader.load(file);
    // A seed is one large write: its pages go into the file itself, where readers
    // map them, instead of being looked up in the log page by page.
    m->db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    qInfo().noquote() << QStringLiteral("[localbackend] seed %1: %2 accounts, %3 documents")
                             .arg(file)
                             .arg(loader.accountsLoaded())
                             .arg(loader.documentsLoaded());
}

void Backend::setStorageQuota(qint64 bytesPerAccount)
{
    m->storage.setQuota(bytesPerAccount);
}

QString Backend::projectId() const
{
    return m->projectId;
}

// Like the four accessors below, this gives a reference into Parts, valid only while the Backend
// lives.
Database& Backend::database()
{
    return m->db;
}

DocumentStore& Backend::documents()
{
    return m->documents;
}

AccountStore& Backend::accounts()
{
    return m->accounts;
}

ObjectStore& Backend::objects()
{
    return m->objects;
}

SandboxPages& Backend::sandbox()
{
    return m->sandbox;
}

ApiReply Backend::handle(const ApiRequest& request)
{
    // The checks throw inside the callback, so that logged() makes them a 400 reply and logs it.
    // The size comes first and bounds what checkJsonSize() has to scan: a body of exactly
    // 10,485,760 bytes still passes, one byte more does not.
    return logged(request, QDateTime::currentMSecsSinceEpoch(), [&] {
        if (request.body.size() > maxBodyBytes)
            throw ApiError::invalidArgument(
                QStringLiteral("Request payload size exceeds the limit: %1 bytes.").arg(maxBodyBytes));
        checkJsonSize(request);
        return route(request);
    });
}

// Finds whom the job is counted against, builds `work`, which runs on a worker and returns the
// Finish, then queues it. After false `done` has not been called and the request still needs
// handle(); after true the reply comes only through `done`.
bool Backend::startSlow(const ApiRequest& request, std::function<void(Finish)> done)
{
    static const QLatin1StringView identityPrefix("/identitytoolkit.googleapis.com/v1/accounts:");
    // Only these may be slow: the others (a large commit) are not measured here,
    // on the writing thread, outside their turn.
    const bool candidate = request.encodedPath.startsWith(identityPrefix) ||
                           request.encodedPath.startsWith(u'/' + m->projectId + u'/') ||
                           (isRead(request) && request.method == "POST");
    if (!candidate || request.body.size() > maxBodyBytes)
        return false;
    try {
        checkJsonSize(request);
    } catch (const ApiError&) {
        // No reply is made here: handle() runs the same check again and writes the refusal.
        return false;
    }
    // Taken before queueing, so the milliseconds logged for password work and function calls
    // include their wait. A whole-collection query is timed by handle() instead, from the moment
    // the worker reaches it.
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    QString user;
    std::function<Finish()> work;
    SlowWork* queue = &m->slow;
    int share = 0;
    if (request.encodedPath.startsWith(identityPrefix)) {
        const QString method = request.encodedPath.mid(identityPrefix.size());
        user = m->identity.slowUser(method, request);
        // Whoever is not signed in yet takes turns by address: an e-mail is the caller's to pick.
        if (!user.isEmpty() &&
            (method == QLatin1StringView("signUp") || method == QLatin1StringView("signInWithPassword"))) {
            user = QStringLiteral("address:") + request.clientAddress;
            share = addressShare;
        }
        // An empty user means there is no slow part to run: `work` stays unset and the request is
        // left to handle().
        if (!user.isEmpty()) {
            // The request is copied because the job runs after this call has returned. `this` is
            // captured bare, so the Backend must outlive both the job and the Finish it gives.
            work = [this, method, request, started]() -> Finish {
                // Filled on the worker and read later by the Finish, so both hold it through a
                // shared pointer. That also keeps the lambda copyable, as std::function requires.
                auto prepared = std::make_shared<IdentityApi::Prepared>();
                try {
                    *prepared = m->identity.prepare(method, request);
                } catch (const std::exception& e) {
                    // The answer makes the hash itself, as it would without a worker.
                    qWarning().noquote() << QStringLiteral("[localbackend] password work failed: %1").arg(errorText(e));
                }
                // Only prepare() ran on the worker; the account call itself runs on whichever
                // thread calls the Finish.
                return [this, method, request, started, prepared] {
                    return logged(request, started,
                                  [&] { return m->identity.handleAccounts(method, request, prepared.get()); });
                };
            };
        }
    } else if (std::optional<FunctionsApi::SlowCall> call = m->functions.slowCall(request)) {
        user = call->user;
        work = [this, request, started, slowPart = call->work]() -> Finish {
            // The slow part returns the closure that answers. It is called only inside logged(),
            // so an ApiError thrown while answering becomes a reply like any other.
            Finish answer = slowPart();
            return [this, request, started, answer] { return logged(request, started, answer); };
        };
    } else if (isRead(request)) {
        if (const std::optional<QString> caller = m->firestore.wholeCollectionQueryCaller(request)) {
            user = QStringLiteral("uid:") + *caller;
            queue = &m->wholeReads;
            work = [this, request]() -> Finish {
                ApiReply reply = handleRead(request);
                // The whole answer is already made on the worker, in a read scope opened on that
                // thread, and handle() has logged it. The Finish only hands it over, as a second
                // pass through logged() would write the line twice.
                return [reply] { return reply; };
            };
        }
    }
    if (!work)
        return false;
    const SlowWork::Start outcome = queue->start(
        user, [work, done] { done(work()); }, share);
    if (outcome != SlowWork::Start::Started) {
        const QString message =
            outcome == SlowWork::Start::UserBusy
                ? QStringLiteral("Troppe elaborazioni in corso per questo account: attendi che finiscano e riprova.")
                : QStringLiteral("Il backend locale ha troppe elaborazioni in coda: riprova tra poco.");
        // A refused job is also answered through `done`, and before startSlow() returns, so the
        // caller must be ready for that call on its own thread. Throwing inside logged() gives the
        // 429 the same body and log line as other refusals.
        done([this, request, started, message] {
            return logged(request, started,
                          [&]() -> ApiReply { throw ApiError(429, QStringLiteral("RESOURCE_EXHAUSTED"), message); });
        });
    }
    return true;
}

void Backend::stopSlowWork()
{
    // The queues are stopped one after the other: whole-collection reads go on while the first
    // queue is waited for.
    m->slow.stop();
    m->wholeReads.stop();
}

// An ApiError keeps its own status and message. Any other std::exception reaches the client as a
// bare 500, its text going only to the log. The closing log line is written in these cases too,
// with the status the failure became.
ApiReply Backend::logged(const ApiRequest& request, qint64 startedMs, const std::function<ApiReply()>& answer)
{
    ApiReply reply;
    try {
        reply = answer();
    } catch (const ApiError& e) {
        reply = ApiReply::json(googleErrorBody(e), e.httpStatus());
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[localbackend] internal error on %1 %2: %3")
                                    .arg(QString::fromLatin1(request.method), request.encodedPath, errorText(e));
        reply = ApiReply::json(googleErrorBody(
                                   ApiError(500, QStringLiteral("INTERNAL"), QStringLiteral("Internal error."))),
                               500);
    }
    // Method, path and status only: queries and bodies may hold keys, tokens or passwords.
    qInfo().noquote() << QStringLiteral("[localbackend] %1 %2 %3 %4 ms")
                             .arg(QString::fromLatin1(request.method), request.encodedPath)
                             .arg(reply.status)
                             .arg(QDateTime::currentMSecsSinceEpoch() - startedMs);
    return reply;
}

bool Backend::isRead(const ApiRequest& request)
{
    if (!request.encodedPath.startsWith(QLatin1StringView("/v1/projects/")))
        return false;
    // Both tests are on the encoded path and the exact method: a GET under /v1/projects/ and a
    // POST ending in `:runQuery` are reads, a POST ending in `:commit` is not, nor is a GET under
    // /v0/b/.
    return request.method == "GET" ||
           (request.method == "POST" && request.encodedPath.endsWith(QLatin1StringView(":runQuery")));
}

ApiReply Backend::handleRead(const ApiRequest& request)
{
    // An optional, so that the scope can be opened inside the try and still last until handle()
    // has returned. When opening fails, the 503 is returned without going through logged(), and
    // the warning is its only trace in the log.
    std::optional<Database::ReadScope> scope;
    try {
        scope.emplace(m->db);
    } catch (const std::exception& e) {
        qWarning().noquote()
            << QStringLiteral("[localbackend] no reading connection for %1: %2").arg(request.encodedPath, errorText(e));
        return ApiReply::json(googleErrorBody(ApiError(503, QStringLiteral("UNAVAILABLE"),
                                                       QStringLiteral("The store cannot be read now."))),
                              503);
    }
    return handle(request);
}

void Backend::checkJsonSize(const ApiRequest& request) const
{
    // Uploads are stored as they come, whatever they hold.
    if (request.encodedPath.startsWith(QLatin1StringView("/v0/b/")))
        return;
    qsizetype i = 0;
    while (i < request.body.size() && QByteArrayView(" \t\r\n").contains(request.body[i]))
        ++i;
    // Only a body whose first byte after white space opens an object or an array is measured; a
    // form body such as `a=1&b=2` passes here untouched.
    if (i == request.body.size() || (request.body[i] != '{' && request.body[i] != '['))
        return;
    // Not JSON: the API family answers that in its own words.
    const auto shape = Json::shape(request.body);
    if (!shape)
        return;
    // Both limits are inclusive. 20,000 keys in the widest single object pass and 20,001 are
    // refused; the second limit counts the values of the whole body, so many small objects are
    // bounded too.
    if (shape->widestObject > maxObjectKeys)
        throw ApiError::invalidArgument(QStringLiteral("An object of the request has %1 keys; the limit is %2.")
                                            .arg(shape->widestObject)
                                            .arg(maxObjectKeys));
    if (shape->values > maxBodyValues)
        throw ApiError::invalidArgument(
            QStringLiteral("The request holds %1 values; the limit is %2.").arg(shape->values).arg(maxBodyValues));
}

ApiReply Backend::route(const ApiRequest& request)
{
    // Matched as sent, percent-encoding included. The fixed prefixes are tried before the
    // project's own, so with a project named `v1` a path under /v1/projects/ would still go to the
    // document API.
    const QString& path = request.encodedPath;
    static const QLatin1StringView identityPrefix("/identitytoolkit.googleapis.com/v1/accounts:");
    if (path.startsWith(identityPrefix))
        return m->identity.handleAccounts(path.mid(identityPrefix.size()), request);
    if (path == QLatin1StringView("/securetoken.googleapis.com/v1/token"))
        return m->identity.handleToken(request);
    if (path.startsWith(QLatin1StringView("/v1/projects/")))
        return m->firestore.handle(request);
    if (path.startsWith(QLatin1StringView("/v0/b/")))
        return m->storage.handle(request);
    if (path.startsWith(u'/' + m->projectId + u'/')) {
        ApiReply reply = m->functions.handle(request);
        // The call may have left a deleted account's documents to remove. When the function
        // throws, this line is not reached.
        m->removals.kick();
        return reply;
    }
    throw ApiError::notFound(QStringLiteral("Not found."));
}
