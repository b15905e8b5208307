/*
 * Starts one backend process and checks over HTTP which requests its access rules let through.
 * Setup creates two users and gives the first a user document, an invoice document and a stored
 * file; the second then tries to reach them. A single dispatcher, attempt, turns an operation's
 * name into a request, so the same list of operations runs once against another user's data, where
 * 403 is expected, and once against the caller's own. The remaining tests cover absent, malformed
 * and forged tokens, the read-only configuration collection and paths open to nobody. Users and
 * data are shared by all the tests and not reset between them.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"

#include <QTest>

#include <memory>

// What one signed-in user may reach of another's data (nothing), and of the shared collections.
class TestLocalBackendRules : public QObject
{
    Q_OBJECT
private:
    // Declared before m_http, so the client is destroyed before the process it talks to.
    LocalBackendProcess m_backend;
    std::unique_ptr<BackendHttp> m_http;
    TestUser m_owner;
    // Plays the outsider against m_owner, and the ordinary signed-in user where its own data or
    // the shared collections are tested.
    TestUser m_intruder;
    // Uploaded during setup and compared byte for byte after each refused operation.
    QByteArray m_file = "%PDF-1.4 contenuto riservato";

    // The slashes of the name are encoded too, so users/u/f24/f24_1.pdf becomes the single path
    // segment users%2Fu%2Ff24%2Ff24_1.pdf.
    QString objectPath(const QString& name) const
    {
        return QStringLiteral("/v0/b/demo-brivana.appspot.com/o/") + QString::fromLatin1(QUrl::toPercentEncoding(name));
    }

    // Sends the request named by operation, aimed at the data of uidOfTarget and signed with
    // idToken; the two belong to different users when a refusal is tested. The default upload
    // differs from m_file, so an overwrite that got through would show in the next download.
    HttpResult attempt(const QString& operation, const QString& uidOfTarget, const QString& idToken,
                       const QByteArray& upload = "caricato da altri")
    {
        const BackendHttp::Headers auth = BackendHttp::bearer(idToken);
        const QString doc = QStringLiteral("users/%1/fatture/f1").arg(uidOfTarget);
        const QString file = QStringLiteral("users/%1/f24/f24_1.pdf").arg(uidOfTarget);
        if (operation == QLatin1StringView("get user document"))
            return m_http->send("GET", m_http->docs(QStringLiteral("users/") + uidOfTarget), {}, auth);
        if (operation == QLatin1StringView("get"))
            return m_http->send("GET", m_http->docs(doc), {}, auth);
        if (operation == QLatin1StringView("patch"))
            return m_http->send("PATCH", m_http->docs(doc), "{\"fields\":{\"x\":{\"integerValue\":\"9\"}}}", auth);
        // Aimed at the user document itself. A field listed in the mask but absent from the body
        // is a deletion in Firestore's REST format, so this tries to remove x.
        if (operation == QLatin1StringView("patch with mask"))
            return m_http->send("PATCH",
                                m_http->docs(QStringLiteral("users/") + uidOfTarget +
                                             QStringLiteral("?updateMask.fieldPaths=x")),
                                "{\"fields\":{}}", auth);
        if (operation == QLatin1StringView("create"))
            return m_http->send("POST", m_http->docs(QStringLiteral("users/%1/fatture").arg(uidOfTarget)), "{}", auth);
        if (operation == QLatin1StringView("delete"))
            return m_http->send("DELETE", m_http->docs(doc), {}, auth);
        if (operation == QLatin1StringView("query"))
            return m_http->send("POST", m_http->docs(QStringLiteral("users/%1:runQuery").arg(uidOfTarget)),
                                "{\"structuredQuery\":{\"from\":[{\"collectionId\":\"fatture\"}]}}", auth);
        // The URL of a commit names no user: the target stands only in the body, so the rules have
        // to be applied to the writes inside it.
        if (operation == QLatin1StringView("commit"))
            return m_http->send("POST", m_http->docs(QStringLiteral(":commit")),
                                "{\"writes\":[{\"delete\":\"" + m_http->documentName(doc).toUtf8() + "\"}]}", auth);
        if (operation == QLatin1StringView("download file"))
            return m_http->send("GET", objectPath(file) + QStringLiteral("?alt=media"), {}, auth);
        if (operation == QLatin1StringView("file metadata"))
            return m_http->send("GET", objectPath(file), {}, auth);
        // Here the target is in the name parameter of the query, not in the path as for the other
        // file operations.
        if (operation == QLatin1StringView("upload file"))
            return m_http->send("POST",
                                QStringLiteral("/v0/b/demo-brivana.appspot.com/o?uploadType=media&name=") +
                                    QString::fromLatin1(QUrl::toPercentEncoding(file)),
                                upload, BackendHttp::bearer(idToken, "application/pdf"));
        if (operation == QLatin1StringView("delete file"))
            return m_http->send("DELETE", objectPath(file), {}, auth);
        // A name without a branch above sends nothing, so a new row in
        // anotherUsersDataIsClosed_data needs its branch here, spelled the same.
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!m_backend.start(LocalBackendProcess::demoSeedFile()).isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        m_owner = m_http->newUser();
        m_intruder = m_http->newUser();
        // The owner writes with its own token, so these steps also show that the targets exist: a
        // later 403 cannot be mistaken for a document that was not there.
        QCOMPARE(m_http->patchDoc(QStringLiteral("users/") + m_owner.uid, {{"x", Typed::integer(1)}}, m_owner.idToken)
                     .status,
                 200);
        QCOMPARE(m_http
                     ->patchDoc(QStringLiteral("users/%1/fatture/f1").arg(m_owner.uid), {{"x", Typed::integer(1)}},
                                m_owner.idToken)
                     .status,
                 200);
        QCOMPARE(attempt(QStringLiteral("upload file"), m_owner.uid, m_owner.idToken, m_file).status, 200);
    }

    void anotherUsersDataIsClosed_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char* op : {"get user document", "get", "patch", "patch with mask", "create", "delete", "query",
                               "commit", "download file", "file metadata", "upload file", "delete file"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }

    void anotherUsersDataIsClosed()
    {
        QFETCH(QString, operation);
        const HttpResult r = attempt(operation, m_owner.uid, m_intruder.idToken);
        QCOMPARE(r.status, 403);
        QCOMPARE(r.errorStatus(), QStringLiteral("PERMISSION_DENIED"));
        // The error body must repeat the HTTP status as its code.
        QCOMPARE(r.json().value(u"error").toMap().value(u"code").toInt(), 403);
        // And the owner's data are as they were.
        QCOMPARE(m_http->getDoc(QStringLiteral("users/%1/fatture/f1").arg(m_owner.uid), m_owner.idToken)
                     .json()
                     .value(u"fields")
                     .toMap()
                     .value(u"x")
                     .toMap()
                     .value(u"integerValue"),
                 Value("1"));
        // The owner's data are not restored between rows, so an operation that wrongly succeeded
        // would make the rows after it fail here as well; look at the first failing row.
        QCOMPARE(attempt(QStringLiteral("download file"), m_owner.uid, m_owner.idToken).body, m_file);
    }

    // Same operations, so a 403 in the other test is shown to come from whose data it is and not
    // from the shape of the request.
    void ownDataIsOpen_data() { anotherUsersDataIsClosed_data(); }

    void ownDataIsOpen()
    {
        QFETCH(QString, operation);
        const HttpResult r = attempt(operation, m_intruder.uid, m_intruder.idToken);
        // Only refusals are excluded, not other failures: the intruder's space starts empty, and
        // "get" runs before "patch" has written f1, so not found is a legitimate answer.
        QVERIFY2(r.status != 403 && r.status != 401, r.body.constData());
    }

    void withoutTokenNothingOfUsers()
    {
        // No Authorization header at all gives 403, a signed-out caller whom the rules turn away.
        // A header that is present but unusable gives 401 instead, as badTokens expects.
        const HttpResult r = m_http->send("GET", m_http->docs(QStringLiteral("users/") + m_owner.uid));
        QCOMPARE(r.status, 403);
        QCOMPARE(r.errorStatus(), QStringLiteral("PERMISSION_DENIED"));
        QCOMPARE(m_http->send("GET", objectPath(QStringLiteral("users/%1/f24/f24_1.pdf").arg(m_owner.uid))).status,
                 403);
    }

    void badTokens_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("garbage") << QByteArray("Bearer abc");
        // The trailing dot leaves the third part, the signature, empty: having the right number of
        // parts must not be enough.
        QTest::newRow("three parts, no signature") << QByteArray("Bearer eyJhbGciOiJub25lIn0.eyJzdWIiOiJ4In0.");
        QTest::newRow("other scheme") << QByteArray("Basic dXNlcjpwYXNz");
        QTest::newRow("empty bearer") << QByteArray("Bearer ");
    }

    void badTokens()
    {
        QFETCH(QByteArray, authorization);
        const HttpResult r = m_http->send("GET", m_http->docs(QStringLiteral("users/") + m_owner.uid), {},
                                          {{"Authorization", authorization}});
        QCOMPARE(r.status, 401);
        QCOMPARE(r.errorStatus(), QStringLiteral("UNAUTHENTICATED"));
    }

    void forgedSubjectIsRefused()
    {
        // The intruder's token with the owner's uid put into it: the signature no longer matches.
        QList<QByteArray> parts = m_intruder.idToken.toLatin1().split('.');
        // The middle of the token's three dot-separated parts holds the claims. Only this part is
        // rewritten; the header and the signature stay those issued to the intruder.
        QByteArray payload = QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding);
        payload.replace(m_intruder.uid.toLatin1(), m_owner.uid.toLatin1());
        // Tokens carry base64url without padding, so the edited part is written the same way;
        // otherwise the refusal could be due to its form rather than its signature.
        parts[1] = payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        const HttpResult r = m_http->getDoc(QStringLiteral("users/") + m_owner.uid,
                                            QString::fromLatin1(parts.join('.')));
        // 401 and not 403: the token itself is rejected, before the question of whose document it
        // is.
        QCOMPARE(r.status, 401);
    }

    void appConfigIsReadOnly()
    {
        const QString rates = QStringLiteral("app_config/forfettario_rates");
        QCOMPARE(m_http->getDoc(rates, m_intruder.idToken).status, 200);
        // Reading needs a signed-in user, though any will do: the intruder has just read the same
        // document.
        QCOMPARE(m_http->getDoc(rates, QString()).status, 403);
        QCOMPARE(m_http->patchDoc(rates, {{"limiteRicavi", Typed::real(1)}}, m_intruder.idToken).status, 403);
        // A patch to a name not used before would create the document, so creation is tried both
        // this way and by the POST to the collection below.
        QCOMPARE(m_http->patchDoc(QStringLiteral("app_config/nuovo"), {}, m_intruder.idToken).status, 403);
        QCOMPARE(m_http->deleteDoc(rates, m_intruder.idToken).status, 403);
        QCOMPARE(
            m_http->json("POST", m_http->docs(QStringLiteral("app_config")), ValueMap(), m_intruder.idToken).status,
            403);
        // A query from the root is a second way to read the collection and must be closed to a
        // signed-out caller like the direct read.
        QCOMPARE(m_http
                     ->runQuery(QString(), ValueMap{{"from", ValueList{ValueMap{{"collectionId", "app_config"}}}}},
                                QString())
                     .status,
                 403);
        // The patch above tried to put 1 here and the delete to remove the document; reading 85000
        // shows that neither took effect.
        QCOMPARE(m_http->getDoc(rates, m_intruder.idToken)
                     .json()
                     .value(u"fields")
                     .toMap()
                     .value(u"limiteRicavi")
                     .toMap()
                     .value(u"doubleValue")
                     .toDouble(),
                 85000.0);
    }

    void otherCollectionsAreClosed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("a shared collection without rules yet") << "brivana_dm/conversazione";
        // Being allowed to read a document of app_config does not extend to collections nested
        // beneath it.
        QTest::newRow("under app_config") << "app_config/forfettario_rates/storia/x";
        QTest::newRow("a top-level document of its own") << "altro/x";
    }

    void otherCollectionsAreClosed()
    {
        QFETCH(QString, path);
        QCOMPARE(m_http->getDoc(path, m_intruder.idToken).status, 403);
        // A patch with no fields would still create the document, so the refusal covers writing as
        // well as reading.
        QCOMPARE(m_http->patchDoc(path, {}, m_intruder.idToken).status, 403);
    }

    void listingAllUsersIsClosed()
    {
        // The empty parent makes this a query of the top-level users collection. It is refused
        // whole, not narrowed to the caller's own document.
        const HttpResult r = m_http->runQuery(QString(),
                                              ValueMap{{"from", ValueList{ValueMap{{"collectionId", "users"}}}}},
                                              m_intruder.idToken);
        QCOMPARE(r.status, 403);
    }

    void cleanupTestCase() { m_backend.stop(); }
};

QTEST_GUILESS_MAIN(TestLocalBackendRules)
#include "test_localbackend_rules.moc"
