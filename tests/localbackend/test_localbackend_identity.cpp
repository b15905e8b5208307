#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"
#include "localbackend/crypto.h"
#include "localbackend/database.h"
#include "localbackend/id_token.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <memory>

class TestLocalBackendIdentity : public QObject
{
    Q_OBJECT
private:
    LocalBackendProcess m_backend;
    std::unique_ptr<BackendHttp> m_http;

    HttpResult signIn(const QString& email, const QString& password)
    {
        return m_http->identity(QStringLiteral("signInWithPassword"),
                                ValueMap{{"email", email}, {"password", password}, {"returnSecureToken", true}});
    }

    HttpResult refresh(const QByteArray& form)
    {
        return m_http->send("POST", QStringLiteral("/securetoken.googleapis.com/v1/token?key=test-key"), form,
                            {{"Content-Type", "application/x-www-form-urlencoded"}});
    }

    static QString errorMessage(const HttpResult& r) { return r.json().value(u"error").toMap().value(u"message").toString(); }

    QStringList outboxFiles() const
    {
        return QDir(m_backend.outboxDir()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
    }

    void signUpsDoNotHoldUpOtherRequests()
    {
        const TestUser reader = m_http->signUp(QStringLiteral("lettore.in.coda@example.com"));
        // Six connections of ten sign-ups each, sent at once, one after the other on each.
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        QList<QByteArray> answers(6);
        for (int c = 0; c < 6; ++c) {
            QByteArray batch;
            for (int i = 0; i < 10; ++i) {
                const QByteArray body = Json::write(ValueMap{{"email", QStringLiteral("folla.%1.%2@example.com").arg(c).arg(i)},
                                                             {"password", "segreta-1"},
                                                             {"returnSecureToken", true}});
                batch += "POST /identitytoolkit.googleapis.com/v1/accounts:signUp?key=k HTTP/1.1\r\nHost: x\r\n"
                         "Content-Type: application/json\r\nContent-Length: "
                         + QByteArray::number(body.size()) + "\r\n\r\n" + body;
            }
            sockets.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket* s = sockets.back().get();
            connect(s, &QTcpSocket::readyRead, this, [s, &answers, c] { answers[c] += s->readAll(); });
            s->connectToHost(QHostAddress::LocalHost, m_backend.port());
            QVERIFY(s->waitForConnected(5000));
            s->write(batch);
            QVERIFY(s->waitForBytesWritten(5000));
        }
        const auto signedUp = [&answers] {
            int n = 0;
            for (const QByteArray& a : answers)
                n += int(a.count("HTTP/1.1 200 "));
            return n;
        };
        QCOMPARE(m_http->getDoc(QStringLiteral("users/%1/prove/x").arg(reader.uid), reader.idToken).status, 404);
        QCoreApplication::processEvents();
        // The read did not wait for a connection's ten passwords to be hashed.
        QVERIFY2(signedUp() < 10, qPrintable(QString::number(signedUp())));
        QTRY_COMPARE_WITH_TIMEOUT(signedUp(), 60, 180000);
    }

    void signUpReply()
    {
        const HttpResult r = m_http->identity(QStringLiteral("signUp"),
                                              ValueMap{{"email", "Nuovo.Utente@Example.com"}, {"password", "segreta-1"},
                                                       {"returnSecureToken", true}});
        QCOMPARE(r.status, 200);
        const ValueMap m = r.json();
        QCOMPARE(m.value(u"kind").toString(), QStringLiteral("identitytoolkit#SignupNewUserResponse"));
        QCOMPARE(m.value(u"email").toString(), QStringLiteral("nuovo.utente@example.com"));
        QVERIFY(m.value(u"expiresIn").isString());
        QCOMPARE(m.value(u"expiresIn").toString(), QStringLiteral("3600"));
        QVERIFY(!m.value(u"localId").toString().isEmpty());
        QVERIFY(!m.value(u"refreshToken").toString().isEmpty());

        // An HS256 JWT about this user, valid for an hour.
        const QList<QByteArray> parts = m.value(u"idToken").toString().toLatin1().split('.');
        QCOMPARE(parts.size(), 3);
        const ValueMap header = Json::parseObject(*Crypto::fromBase64Url(parts[0]));
        const ValueMap payload = Json::parseObject(*Crypto::fromBase64Url(parts[1]));
        QCOMPARE(header.value(u"alg").toString(), QStringLiteral("HS256"));
        QCOMPARE(payload.value(u"sub").toString(), m.value(u"localId").toString());
        QCOMPARE(payload.value(u"user_id").toString(), m.value(u"localId").toString());
        QCOMPARE(payload.value(u"aud").toString(), QStringLiteral("demo-brivana"));
        QCOMPARE(payload.value(u"exp").toInt() - payload.value(u"iat").toInt(), 3600);
    }

    void signUpErrors_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        m_http->signUp(QStringLiteral("gia.presente@example.com"));
        QTest::newRow("existing e-mail") << QByteArray("{\"email\":\"GIA.presente@example.com\",\"password\":\"segreta-1\"}")
                                         << "EMAIL_EXISTS";
        QTest::newRow("weak password") << QByteArray("{\"email\":\"debole@example.com\",\"password\":\"12345\"}")
                                       << "WEAK_PASSWORD : Password should be at least 6 characters";
        QTest::newRow("missing password") << QByteArray("{\"email\":\"senza@example.com\"}") << "MISSING_PASSWORD";
        QTest::newRow("empty password") << QByteArray("{\"email\":\"vuota@example.com\",\"password\":\"\"}")
                                        << "MISSING_PASSWORD";
        QTest::newRow("invalid e-mail") << QByteArray("{\"email\":\"non-una-mail\",\"password\":\"segreta-1\"}")
                                        << "INVALID_EMAIL";
        QTest::newRow("missing e-mail") << QByteArray("{\"password\":\"segreta-1\"}") << "MISSING_EMAIL";
    }

    void signUpErrors()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        const HttpResult r = m_http->send("POST", QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k"),
                                          body, {{"Content-Type", "application/json"}});
        QCOMPARE(r.status, 400);
        const ValueMap error = r.json().value(u"error").toMap();
        QCOMPARE(error.value(u"code").toInt(), 400);
        QCOMPARE(error.value(u"message").toString(), message);
        QCOMPARE(error.value(u"errors").toList().first().toMap().value(u"message").toString(), message);
    }

    void signInReplyAndErrors()
    {
        const TestUser u = m_http->signUp(QStringLiteral("accesso@example.com"), QStringLiteral("giusta-123"));
        const HttpResult ok = signIn(QStringLiteral("ACCESSO@example.com"), QStringLiteral("giusta-123"));
        QCOMPARE(ok.status, 200);
        QCOMPARE(ok.json().value(u"kind").toString(), QStringLiteral("identitytoolkit#VerifyPasswordResponse"));
        QCOMPARE(ok.json().value(u"localId").toString(), u.uid);
        QCOMPARE(ok.json().value(u"registered").toBool(), true);
        QCOMPARE(ok.json().value(u"expiresIn").toString(), QStringLiteral("3600"));

        QCOMPARE(errorMessage(signIn(QStringLiteral("accesso@example.com"), QStringLiteral("sbagliata"))),
                 QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
        // An unknown address answers exactly like a wrong password.
        QCOMPARE(errorMessage(signIn(QStringLiteral("nessuno@example.com"), QStringLiteral("sbagliata"))),
                 QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
        QCOMPARE(errorMessage(signIn(QStringLiteral("accesso@example.com"), QString())), QStringLiteral("MISSING_PASSWORD"));
        QCOMPARE(errorMessage(signIn(QString(), QStringLiteral("x"))), QStringLiteral("INVALID_EMAIL"));
        // The password is taken exactly as sent.
        QCOMPARE(errorMessage(signIn(QStringLiteral("accesso@example.com"), QStringLiteral(" giusta-123"))),
                 QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
    }

    void repeatedFailuresLockTheAddress()
    {
        m_http->signUp(QStringLiteral("bersaglio@example.com"), QStringLiteral("giusta-123"));
        const TestUser other = m_http->signUp(QStringLiteral("altro@example.com"), QStringLiteral("giusta-123"));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(errorMessage(signIn(QStringLiteral("bersaglio@example.com"), QStringLiteral("no"))),
                     QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
        const HttpResult locked = signIn(QStringLiteral("bersaglio@example.com"), QStringLiteral("giusta-123"));
        QCOMPARE(locked.status, 400);
        QVERIFY(errorMessage(locked).startsWith(QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER")));
        QCOMPARE(signIn(other.email, QStringLiteral("giusta-123")).status, 200);
    }

    void lookup()
    {
        const TestUser u = m_http->newUser();
        const HttpResult r = m_http->identity(QStringLiteral("lookup"), ValueMap{{"idToken", u.idToken}});
        QCOMPARE(r.status, 200);
        const ValueMap user = r.json().value(u"users").toList().first().toMap();
        QCOMPARE(user.value(u"localId").toString(), u.uid);
        QCOMPARE(user.value(u"email").toString(), u.email);
        QCOMPARE(errorMessage(m_http->identity(QStringLiteral("lookup"), ValueMap{{"idToken", "a.b.c"}})),
                 QStringLiteral("INVALID_ID_TOKEN"));
    }

    void expiredTokenIsRefused()
    {
        const TestUser u = m_http->newUser();
        // Signed with the data folder's own secret, two hours ago.
        Database db(QDir(m_backend.dataDir()).filePath(QStringLiteral("backend.sqlite")));
        const IdTokenSigner signer(db, QStringLiteral("demo-brivana"));
        const qint64 then = QDateTime::currentSecsSinceEpoch() - 7200;
        const QString stale = signer.mint(u.uid, u.email, QString(), then, then);
        QCOMPARE(errorMessage(m_http->identity(QStringLiteral("lookup"), ValueMap{{"idToken", stale}})),
                 QStringLiteral("TOKEN_EXPIRED"));
        const HttpResult doc = m_http->getDoc(QStringLiteral("users/") + u.uid, stale);
        QCOMPARE(doc.status, 401);
        QCOMPARE(doc.errorStatus(), QStringLiteral("UNAUTHENTICATED"));
        // A token whose signature was altered does not verify at all.
        QCOMPARE(m_http->getDoc(QStringLiteral("users/") + u.uid, u.idToken.chopped(2) + QStringLiteral("xx")).status,
                 401);
    }

    void updateDisplayName()
    {
        const TestUser u = m_http->newUser();
        const HttpResult r = m_http->identity(
            QStringLiteral("update"), ValueMap{{"idToken", u.idToken}, {"displayName", "Mario Rossi"}, {"returnSecureToken", false}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().value(u"displayName").toString(), QStringLiteral("Mario Rossi"));
        QVERIFY(!r.json().contains(u"idToken"));
        const ValueMap user = m_http->identity(QStringLiteral("lookup"), ValueMap{{"idToken", u.idToken}})
                                  .json()
                                  .value(u"users")
                                  .toList()
                                  .first()
                                  .toMap();
        QCOMPARE(user.value(u"displayName").toString(), QStringLiteral("Mario Rossi"));
        QCOMPARE(signIn(u.email, u.password).json().value(u"displayName").toString(), QStringLiteral("Mario Rossi"));
    }

    void changePassword()
    {
        const TestUser u = m_http->newUser();
        QCOMPARE(errorMessage(m_http->identity(QStringLiteral("update"),
                                               ValueMap{{"idToken", u.idToken}, {"password", "corta"}})),
                 QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters"));

        const HttpResult r = m_http->identity(
            QStringLiteral("update"), ValueMap{{"idToken", u.idToken}, {"password", "nuova-segreta"}, {"returnSecureToken", true}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().value(u"localId").toString(), u.uid);
        QCOMPARE(r.json().value(u"expiresIn").toString(), QStringLiteral("3600"));
        const QString newRefresh = r.json().value(u"refreshToken").toString();
        QVERIFY(!newRefresh.isEmpty());

        QCOMPARE(errorMessage(signIn(u.email, u.password)), QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
        QCOMPARE(signIn(u.email, QStringLiteral("nuova-segreta")).status, 200);
        // The sessions from before the change are gone; the new one works.
        QCOMPARE(errorMessage(refresh("grant_type=refresh_token&refresh_token=" + u.refreshToken.toLatin1())),
                 QStringLiteral("TOKEN_EXPIRED"));
        QCOMPARE(refresh("grant_type=refresh_token&refresh_token=" + newRefresh.toLatin1()).status, 200);
    }

    void refreshReply()
    {
        const TestUser u = m_http->newUser();
        const HttpResult r = refresh("grant_type=refresh_token&refresh_token="
                                     + QUrl::toPercentEncoding(u.refreshToken));
        QCOMPARE(r.status, 200);
        const ValueMap m = r.json();
        QCOMPARE(m.value(u"user_id").toString(), u.uid);
        QCOMPARE(m.value(u"refresh_token").toString(), u.refreshToken);
        QCOMPARE(m.value(u"expires_in").toString(), QStringLiteral("3600"));
        QCOMPARE(m.value(u"token_type").toString(), QStringLiteral("Bearer"));
        const QString idToken = m.value(u"id_token").toString();
        QCOMPARE(m_http->getDoc(QStringLiteral("users/") + u.uid, idToken).status, 404);
    }

    void refreshErrors_data()
    {
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown token") << QByteArray("grant_type=refresh_token&refresh_token=inventato") << "INVALID_REFRESH_TOKEN";
        QTest::newRow("no token") << QByteArray("grant_type=refresh_token") << "MISSING_REFRESH_TOKEN";
        QTest::newRow("other grant") << QByteArray("grant_type=password&refresh_token=x") << "INVALID_GRANT_TYPE";
        QTest::newRow("no grant") << QByteArray("refresh_token=x") << "MISSING_GRANT_TYPE";
    }

    void refreshErrors()
    {
        QFETCH(QByteArray, form);
        QFETCH(QString, message);
        const HttpResult r = refresh(form);
        QCOMPARE(r.status, 400);
        QCOMPARE(errorMessage(r), message);
        QCOMPARE(r.errorStatus(), QStringLiteral("INVALID_ARGUMENT"));
    }

    void verificationMailGoesToTheOutbox()
    {
        const TestUser u = m_http->newUser();
        const QStringList before = outboxFiles();
        const HttpResult r = m_http->identity(QStringLiteral("sendOobCode"),
                                              ValueMap{{"requestType", "VERIFY_EMAIL"}, {"idToken", u.idToken}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().value(u"email").toString(), u.email);
        const QStringList after = outboxFiles();
        QCOMPARE(after.size(), before.size() + 1);
        QFile file(QDir(m_backend.outboxDir()).filePath(after.last()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const ValueMap message = Json::parseObject(file.readAll());
        QCOMPARE(message.value(u"to").toString(), u.email);
        QCOMPARE(message.value(u"requestType").toString(), QStringLiteral("VERIFY_EMAIL"));
        QVERIFY(message.value(u"text").toString().contains(message.value(u"link").toString()));
    }

    void passwordResetMail()
    {
        const TestUser u = m_http->newUser();
        const qsizetype before = outboxFiles().size();
        QCOMPARE(m_http->identity(QStringLiteral("sendOobCode"), ValueMap{{"requestType", "PASSWORD_RESET"}, {"email", u.email}})
                     .status,
                 200);
        QCOMPARE(outboxFiles().size(), before + 1);
        // An unknown address gets the same answer and no message.
        const HttpResult unknown = m_http->identity(QStringLiteral("sendOobCode"),
                                                    ValueMap{{"requestType", "PASSWORD_RESET"}, {"email", "ignoto@example.com"}});
        QCOMPARE(unknown.status, 200);
        QCOMPARE(outboxFiles().size(), before + 1);
        QCOMPARE(errorMessage(m_http->identity(QStringLiteral("sendOobCode"),
                                               ValueMap{{"requestType", "PASSWORD_RESET"}, {"email", "x"}})),
                 QStringLiteral("INVALID_EMAIL"));
        QCOMPARE(errorMessage(m_http->identity(QStringLiteral("sendOobCode"), ValueMap{{"email", u.email}})),
                 QStringLiteral("MISSING_REQ_TYPE"));
    }

    void passwordsAreStoredOnlyHashed()
    {
        const TestUser u = m_http->signUp(QStringLiteral("hash@example.com"), QStringLiteral("parola-segreta-77"));
        const TestUser twin = m_http->signUp(QStringLiteral("hash2@example.com"), QStringLiteral("parola-segreta-77"));
        Database db(QDir(m_backend.dataDir()).filePath(QStringLiteral("backend.sqlite")));
        const auto storedHash = [&db](const QString& uid) {
            Statement st = db.prepare("SELECT password_hash FROM accounts WHERE uid = ?");
            st.bind(1, uid);
            return st.step() ? st.text(0) : QString();
        };
        const QString stored = storedHash(u.uid);
        QVERIFY(stored.startsWith(QStringLiteral("pbkdf2_sha256$")));
        QVERIFY(!stored.contains(QStringLiteral("parola-segreta-77")));
        // One password, two salts, two hashes.
        QVERIFY(!storedHash(twin.uid).isEmpty());
        QVERIFY(storedHash(twin.uid) != stored);
    }

    void logHoldsNoSecret()
    {
        const TestUser u = m_http->signUp(QStringLiteral("log@example.com"), QStringLiteral("mai-nel-log-9"));
        signIn(u.email, u.password);
        refresh("grant_type=refresh_token&refresh_token=" + u.refreshToken.toLatin1());
        m_http->getDoc(QStringLiteral("users/") + u.uid, u.idToken);
        const QString log = m_backend.serverLog();
        QVERIFY(log.contains(QStringLiteral("accounts:signInWithPassword")));
        QVERIFY(!log.contains(u.password));
        QVERIFY(!log.contains(u.idToken));
        QVERIFY(!log.contains(u.refreshToken));
        QVERIFY(!log.contains(QStringLiteral("test-key")));
    }

    void cleanupTestCase() { m_backend.stop(); }
};

QTEST_GUILESS_MAIN(TestLocalBackendIdentity)
#include "test_localbackend_identity.moc"
