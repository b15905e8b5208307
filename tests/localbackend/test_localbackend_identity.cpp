/*
 * Runs a local backend process and checks its account interface over HTTP: sign-up, sign-in, token
 * refresh, account updates, mail codes and the lockout after failed sign-ins. Most tests share one
 * server, whose accounts, outbox and failure counts live on from test to test, so they use
 * addresses of their own and compare the outbox with its earlier size. Some tests go behind the
 * interface and open the server's SQLite file, to mint tokens with a past date, read stored hashes
 * or insert old accounts. The error codes and reply shapes follow Google's Identity Toolkit, and
 * the tests pin them down to the exact text.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"
#include "localbackend/crypto.h"
#include "localbackend/database.h"
#include "localbackend/id_token.h"
#include "localbackend/login_throttle.h"
#include "localbackend/password_hash.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <memory>

class TestLocalBackendIdentity : public QObject
{
    Q_OBJECT
private:
    LocalBackendProcess m_backend;
    // Built once the server is up, because it needs the base URL. Tests that need a restart use a
    // process and client of their own instead.
    std::unique_ptr<BackendHttp> m_http;

    // Hands back the reply whatever its status, so the same helper serves expected successes and
    // expected refusals.
    HttpResult signIn(const QString& email, const QString& password)
    {
        return m_http->identity(QStringLiteral("signInWithPassword"),
                                ValueMap{{"email", email}, {"password", password}, {"returnSecureToken", true}});
    }

    // Takes the form as raw bytes, so a test can leave parameters out or send wrong ones. A token
    // placed in it by hand has to suit form encoding. The key test-key in the URL has a second
    // use: logHoldsNoSecret() checks that it does not turn up in the log.
    HttpResult refresh(const QByteArray& form)
    {
        return m_http->send("POST", QStringLiteral("/securetoken.googleapis.com/v1/token?key=test-key"), form,
                            {{"Content-Type", "application/x-www-form-urlencoded"}});
    }

    // In these replies the message is a code that programs compare, such as INVALID_EMAIL. Some
    // codes carry further text, as in WEAK_PASSWORD followed by a colon and an explanation.
    static QString errorMessage(const HttpResult& r)
    {
        return r.json().value(u"error").toMap().value(u"message").toString();
    }

    // Sorted by name. Taking the last entry as the newest message works as long as the file names
    // sort in the order of sending.
    QStringList outboxFiles() const
    {
        return QDir(m_backend.outboxDir()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // start() reports failure with an empty string. Qt Test then skips the test functions, so
        // none of them meets a null m_http.
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
    }

    // Hashing passwords is slow by design. This test queues 60 sign-ups and then times a plain
    // read against them, not with a clock but by counting how many sign-ups were answered before
    // the read came back.
    void signUpsDoNotHoldUpOtherRequests()
    {
        // Registered before the crowd arrives; otherwise the reader's own sign-up would wait
        // behind the others and spoil the measure.
        const TestUser reader = m_http->signUp(QStringLiteral("lettore.in.coda@example.com"));
        // Six connections of ten sign-ups each, sent at once, one after the other on each.
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        // Sized up front, so that each socket's handler can append to its own slot by index.
        QList<QByteArray> answers(6);
        for (int c = 0; c < 6; ++c) {
            QByteArray batch;
            // The ten requests are written back to back on one connection without waiting for
            // replies, which is HTTP pipelining.
            for (int i = 0; i < 10; ++i) {
                const QByteArray body = Json::write(
                    ValueMap{{"email", QStringLiteral("folla.%1.%2@example.com").arg(c).arg(i)},
                             {"password", "segreta-1"},
                             {"returnSecureToken", true}});
                // Content-Length counts the bytes of the UTF-8 body and is what tells the server
                // where the next request in the batch begins. A wrong value would garble the
                // requests after it.
                batch += "POST /identitytoolkit.googleapis.com/v1/accounts:signUp?key=k HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                         "Content-Type: application/json\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body;
            }
            sockets.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket* s = sockets.back().get();
            // A reply may arrive in pieces, so the bytes are gathered and searched as a whole. c
            // is captured by value because the loop changes it; answers is captured by reference
            // and outlives the loop.
            connect(s, &QTcpSocket::readyRead, this, [s, &answers, c] { answers[c] += s->readAll(); });
            s->connectToHost(QHostAddress::LocalHost, m_backend.port());
            QVERIFY(s->waitForConnected(5000));
            s->write(batch);
            // The event loop is not running between these steps, so the waiting calls are what
            // push the connection and the data through.
            QVERIFY(s->waitForBytesWritten(5000));
        }
        // Counts status lines across the six streams. The 60 addresses are all different, so no
        // sign-up is refused as a duplicate and the count can reach 60.
        const auto signedUp = [&answers] {
            int n = 0;
            for (const QByteArray& a : answers)
                n += int(a.count("HTTP/1.1 200 "));
            return n;
        };
        // Nothing was written at this path, so 404 is the answer to a permitted read; a refused
        // token would give 401.
        QCOMPARE(m_http->getDoc(QStringLiteral("users/%1/prove/x").arg(reader.uid), reader.idToken).status, 404);
        // Takes in replies that have already arrived. Without this the count could be low merely
        // because the bytes had not been read yet, and the next check would prove nothing.
        QCoreApplication::processEvents();
        // The read did not wait for a connection's ten passwords to be hashed.
        QVERIFY2(signedUp() < 10, qPrintable(QString::number(signedUp())));
        // Six connections times ten requests make 60. The macro keeps the event loop turning, so
        // the handlers go on collecting for up to 180000 ms, three minutes.
        QTRY_COMPARE_WITH_TIMEOUT(signedUp(), 60, 180000);
    }

    void signUpReply()
    {
        // Sent with capitals on purpose; the reply has to show the address in lower case.
        const HttpResult r = m_http->identity(QStringLiteral("signUp"), ValueMap{{"email", "Nuovo.Utente@Example.com"},
                                                                                 {"password", "segreta-1"},
                                                                                 {"returnSecureToken", true}});
        QCOMPARE(r.status, 200);
        const ValueMap m = r.json();
        QCOMPARE(m.value(u"kind").toString(), QStringLiteral("identitytoolkit#SignupNewUserResponse"));
        QCOMPARE(m.value(u"email").toString(), QStringLiteral("nuovo.utente@example.com"));
        // The type is checked apart from the value, because the lifetime goes out as the string
        // 3600 and not as a JSON number.
        QVERIFY(m.value(u"expiresIn").isString());
        QCOMPARE(m.value(u"expiresIn").toString(), QStringLiteral("3600"));
        QVERIFY(!m.value(u"localId").toString().isEmpty());
        QVERIFY(!m.value(u"refreshToken").toString().isEmpty());

        // An HS256 JWT about this user, valid for an hour.
        const QList<QByteArray> parts = m.value(u"idToken").toString().toLatin1().split('.');
        // Header, payload and signature. The count is checked first because the next lines index
        // into the list.
        QCOMPARE(parts.size(), 3);
        const ValueMap header = Json::parseObject(*Crypto::fromBase64Url(parts[0]));
        const ValueMap payload = Json::parseObject(*Crypto::fromBase64Url(parts[1]));
        QCOMPARE(header.value(u"alg").toString(), QStringLiteral("HS256"));
        // The uid appears twice in the payload, as sub and as user_id, and both have to match the
        // localId of the reply.
        QCOMPARE(payload.value(u"sub").toString(), m.value(u"localId").toString());
        QCOMPARE(payload.value(u"user_id").toString(), m.value(u"localId").toString());
        QCOMPARE(payload.value(u"aud").toString(), QStringLiteral("demo-brivana"));
        // Compares the two times with each other, not with the clock, so the result does not
        // depend on how fast the test runs.
        QCOMPARE(payload.value(u"exp").toInt() - payload.value(u"iat").toInt(), 3600);
    }

    void signUpErrors_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // A data function runs once, before its rows, so the address is taken by the time the
        // first row asks for it. That row spells it with a capital GIA, which must still count as
        // the same address.
        m_http->signUp(QStringLiteral("gia.presente@example.com"));
        QTest::newRow("existing e-mail") << QByteArray(
                                                "{\"email\":\"GIA.presente@example.com\",\"password\":\"segreta-1\"}")
                                         << "EMAIL_EXISTS";
        // Five characters, one short of the minimum of six.
        QTest::newRow("weak password") << QByteArray("{\"email\":\"debole@example.com\",\"password\":\"12345\"}")
                                       << "WEAK_PASSWORD : Password should be at least 6 characters";
        QTest::newRow("missing password") << QByteArray("{\"email\":\"senza@example.com\"}") << "MISSING_PASSWORD";
        // An empty password is treated like an absent one: it answers MISSING_PASSWORD, not
        // WEAK_PASSWORD, although it is shorter than six characters too.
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
        // The body goes out byte for byte as the row has it, so an absent field is really absent
        // and not sent empty.
        const HttpResult r = m_http->send("POST",
                                          QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k"),
                                          body, {{"Content-Type", "application/json"}});
        QCOMPARE(r.status, 400);
        const ValueMap error = r.json().value(u"error").toMap();
        // The number in the body repeats the HTTP status, and the message appears twice: at the
        // top of the error and in the first entry of errors. Clients may read either place, so
        // both are held to the same text.
        QCOMPARE(error.value(u"code").toInt(), 400);
        QCOMPARE(error.value(u"message").toString(), message);
        QCOMPARE(error.value(u"errors").toList().first().toMap().value(u"message").toString(), message);
    }

    void signInReplyAndErrors()
    {
        const TestUser u = m_http->signUp(QStringLiteral("accesso@example.com"), QStringLiteral("giusta-123"));
        // Registered in lower case, signed in with capitals: the address is folded on sign-in as
        // well as on sign-up.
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
        QCOMPARE(errorMessage(signIn(QStringLiteral("accesso@example.com"), QString())),
                 QStringLiteral("MISSING_PASSWORD"));
        // The address is sent here, but empty, and the code is INVALID_EMAIL. The sign-up row that
        // leaves the field out altogether gets MISSING_EMAIL.
        QCOMPARE(errorMessage(signIn(QString(), QStringLiteral("x"))), QStringLiteral("INVALID_EMAIL"));
        // The password is taken exactly as sent.
        QCOMPARE(errorMessage(signIn(QStringLiteral("accesso@example.com"), QStringLiteral(" giusta-123"))),
                 QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
    }

    void repeatedFailuresLockTheAddress()
    {
        // An address used by no other test, since it stays locked on the shared server afterwards.
        m_http->signUp(QStringLiteral("bersaglio@example.com"), QStringLiteral("giusta-123"));
        const TestUser other = m_http->signUp(QStringLiteral("altro@example.com"), QStringLiteral("giusta-123"));
        // All five failures still get the ordinary answer. The lock shows only on the sixth
        // attempt.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(errorMessage(signIn(QStringLiteral("bersaglio@example.com"), QStringLiteral("no"))),
                     QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
        // The right password this time, and it is refused nonetheless: the lock is not lifted by
        // knowing the password.
        const HttpResult locked = signIn(QStringLiteral("bersaglio@example.com"), QStringLiteral("giusta-123"));
        QCOMPARE(locked.status, 400);
        // Only the beginning is compared, which leaves room for an explanation after the code.
        QVERIFY(errorMessage(locked).startsWith(QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER")));
        // The second account signs in from the same machine straight away, so the lock belongs to
        // the address signed in to and not to the client's host.
        QCOMPARE(signIn(other.email, QStringLiteral("giusta-123")).status, 200);
    }

    void lookup()
    {
        const TestUser u = m_http->newUser();
        const HttpResult r = m_http->identity(QStringLiteral("lookup"), ValueMap{{"idToken", u.idToken}});
        QCOMPARE(r.status, 200);
        // The reply holds a list of users even though one token names one account, hence the first
        // element.
        const ValueMap user = r.json().value(u"users").toList().first().toMap();
        QCOMPARE(user.value(u"localId").toString(), u.uid);
        QCOMPARE(user.value(u"email").toString(), u.email);
        QCOMPARE(errorMessage(m_http->identity(QStringLiteral("lookup"), ValueMap{{"idToken", "a.b.c"}})),
                 QStringLiteral("INVALID_ID_TOKEN"));
    }

    // Covers two ways in which a token can fail, by age and by signature, on both the account
    // interface and the document interface.
    void expiredTokenIsRefused()
    {
        const TestUser u = m_http->newUser();
        // Signed with the data folder's own secret, two hours ago.
        Database db(QDir(m_backend.dataDir()).filePath(QStringLiteral("backend.sqlite")));
        // The project name equals the aud that signUpReply() checks. With the right secret and the
        // right audience, age is the only thing wrong with this token.
        const IdTokenSigner signer(db, QStringLiteral("demo-brivana"));
        // 7200 seconds back with a lifetime of 3600 means that the token ran out an hour ago.
        const qint64 then = QDateTime::currentSecsSinceEpoch() - 7200;
        const QString stale = signer.mint(u.uid, u.email, QString(), then, then);
        QCOMPARE(errorMessage(m_http->identity(QStringLiteral("lookup"), ValueMap{{"idToken", stale}})),
                 QStringLiteral("TOKEN_EXPIRED"));
        // The same token fails in different ways: the account interface answers with the code
        // TOKEN_EXPIRED, the document interface with status 401 and UNAUTHENTICATED.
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
        // No new tokens are asked for, so the reply must not contain an idToken.
        const HttpResult r = m_http->identity(QStringLiteral("update"), ValueMap{{"idToken", u.idToken},
                                                                                 {"displayName", "Mario Rossi"},
                                                                                 {"returnSecureToken", false}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().value(u"displayName").toString(), QStringLiteral("Mario Rossi"));
        QVERIFY(!r.json().contains(u"idToken"));
        // The token from before the rename is used again and still works. Only a password change
        // ends earlier sessions, as changePassword() shows.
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
        // Five characters, so it is refused. The refusal must leave the account alone, because the
        // same token is used right after for the real change.
        QCOMPARE(errorMessage(m_http->identity(QStringLiteral("update"),
                                               ValueMap{{"idToken", u.idToken}, {"password", "corta"}})),
                 QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters"));

        // Asks for tokens in the reply, since the change ends the earlier sessions and the client
        // would otherwise have to sign in again.
        const HttpResult r = m_http->identity(QStringLiteral("update"), ValueMap{{"idToken", u.idToken},
                                                                                 {"password", "nuova-segreta"},
                                                                                 {"returnSecureToken", true}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().value(u"localId").toString(), u.uid);
        QCOMPARE(r.json().value(u"expiresIn").toString(), QStringLiteral("3600"));
        // Kept for the last check, where it has to work while the refresh token from sign-up no
        // longer does.
        const QString newRefresh = r.json().value(u"refreshToken").toString();
        QVERIFY(!newRefresh.isEmpty());

        // Both directions are tested: the old password is refused like any wrong one, and the new
        // one is accepted at once.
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
        // The token is percent-encoded because it is a value in a form body, where characters such
        // as + and & have a meaning of their own.
        const HttpResult r = refresh("grant_type=refresh_token&refresh_token=" +
                                     QUrl::toPercentEncoding(u.refreshToken));
        QCOMPARE(r.status, 200);
        const ValueMap m = r.json();
        QCOMPARE(m.value(u"user_id").toString(), u.uid);
        // Refreshing does not replace the refresh token: the client gets back the one it sent and
        // can go on using it. The names in this reply are written with underscores, unlike the
        // camel case of the sign-in reply.
        QCOMPARE(m.value(u"refresh_token").toString(), u.refreshToken);
        QCOMPARE(m.value(u"expires_in").toString(), QStringLiteral("3600"));
        QCOMPARE(m.value(u"token_type").toString(), QStringLiteral("Bearer"));
        const QString idToken = m.value(u"id_token").toString();
        // Nothing was written for this user, so 404 is the good outcome: the new ID token was
        // accepted and only the document is absent. A bad token would give 401.
        QCOMPARE(m_http->getDoc(QStringLiteral("users/") + u.uid, idToken).status, 404);
    }

    void refreshErrors_data()
    {
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QString>("message");
        // The codes tell an unknown token from an absent one, and likewise a wrong grant type from
        // an absent one. The last two rows do send a token, so the grant type alone decides them.
        QTest::newRow("unknown token") << QByteArray("grant_type=refresh_token&refresh_token=inventato")
                                       << "INVALID_REFRESH_TOKEN";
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
        // These errors carry a status next to the message, unlike those of the account calls,
        // whose exact shape is checked in aTokenFromBeforeAPasswordChangeIsExpired().
        QCOMPARE(r.errorStatus(), QStringLiteral("INVALID_ARGUMENT"));
    }

    void verificationMailGoesToTheOutbox()
    {
        const TestUser u = m_http->newUser();
        // The outbox is shared with the other tests, so only the growth by one counts, not the
        // absolute number of files.
        const QStringList before = outboxFiles();
        const HttpResult r = m_http->identity(QStringLiteral("sendOobCode"),
                                              ValueMap{{"requestType", "VERIFY_EMAIL"}, {"idToken", u.idToken}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().value(u"email").toString(), u.email);
        const QStringList after = outboxFiles();
        QCOMPARE(after.size(), before.size() + 1);
        // The size check above guarantees that the list is not empty, so last() is valid here.
        QFile file(QDir(m_backend.outboxDir()).filePath(after.last()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const ValueMap message = Json::parseObject(file.readAll());
        QCOMPARE(message.value(u"to").toString(), u.email);
        QCOMPARE(message.value(u"requestType").toString(), QStringLiteral("VERIFY_EMAIL"));
        // The link is given as a field of its own and also inside the text, and the two must
        // agree: a reader follows the text, a test or tool the field.
        QVERIFY(message.value(u"text").toString().contains(message.value(u"link").toString()));
    }

    void passwordResetMail()
    {
        const TestUser u = m_http->newUser();
        const qsizetype before = outboxFiles().size();
        // A reset is asked for by address, not by token, since someone who forgot the password has
        // no session.
        QCOMPARE(m_http
                     ->identity(QStringLiteral("sendOobCode"),
                                ValueMap{{"requestType", "PASSWORD_RESET"}, {"email", u.email}})
                     .status,
                 200);
        QCOMPARE(outboxFiles().size(), before + 1);
        // An unknown address gets the same answer and no message.
        const HttpResult unknown = m_http->identity(QStringLiteral("sendOobCode"),
                                                    ValueMap{{"requestType", "PASSWORD_RESET"},
                                                             {"email", "ignoto@example.com"}});
        QCOMPARE(unknown.status, 200);
        // The same count as after the first mail: the unknown address added nothing, although its
        // status was 200 too.
        QCOMPARE(outboxFiles().size(), before + 1);
        // Only a well-formed address gets the neutral answer. Text that is no address at all is
        // still reported as an error.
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
        // Returns an empty string when the uid has no row, so a caller has to rule that out before
        // it draws conclusions from a difference.
        const auto storedHash = [&db](const QString& uid) {
            Statement st = db.prepare("SELECT password_hash FROM accounts WHERE uid = ?");
            st.bind(1, uid);
            return st.step() ? st.text(0) : QString();
        };
        const QString stored = storedHash(u.uid);
        // The stored text begins with the name of its scheme, so a hash can be told by sight from
        // a plain password.
        QVERIFY(stored.startsWith(QStringLiteral("pbkdf2_sha256$")));
        QVERIFY(!stored.contains(QStringLiteral("parola-segreta-77")));
        // One password, two salts, two hashes.
        QVERIFY(!storedHash(twin.uid).isEmpty());
        // An empty result would differ from stored as well, which is why the line above checks for
        // a row first. With equal passwords only the salt can make the two values differ.
        QVERIFY(storedHash(twin.uid) != stored);
    }

    void logHoldsNoSecret()
    {
        const TestUser u = m_http->signUp(QStringLiteral("log@example.com"), QStringLiteral("mai-nel-log-9"));
        // The next three requests send the password in a JSON body, the refresh token in a form
        // and the ID token in a header, so each secret has had a chance to reach the log.
        signIn(u.email, u.password);
        refresh("grant_type=refresh_token&refresh_token=" + u.refreshToken.toLatin1());
        m_http->getDoc(QStringLiteral("users/") + u.uid, u.idToken);
        const QString log = m_backend.serverLog();
        // Shows that the requests were logged at all. Without it an empty log would pass the four
        // checks that follow.
        QVERIFY(log.contains(QStringLiteral("accounts:signInWithPassword")));
        QVERIFY(!log.contains(u.password));
        QVERIFY(!log.contains(u.idToken));
        QVERIFY(!log.contains(u.refreshToken));
        // The key from the URL in refresh(). The path of a request may be logged, but not this
        // part of its query.
        QVERIFY(!log.contains(QStringLiteral("test-key")));
    }

    // A token from before a password change changes the account no more, as Google's Auth answers it.
    void aTokenFromBeforeAPasswordChangeIsExpired_data()
    {
        // Names the action tried with the old token. The test body turns it into a request, so a
        // new row needs a matching branch there.
        QTest::addColumn<QString>("call");
        QTest::newRow("change the password again") << "password";
        QTest::newRow("change the name") << "displayName";
        QTest::newRow("look the account up") << "lookup";
        QTest::newRow("delete the account") << "deleteMyAccount";
    }
    // The order matters: the old token is made, the password is changed with the current one, the
    // old token is tried, and only then is the account examined for damage.
    void aTokenFromBeforeAPasswordChangeIsExpired()
    {
        QFETCH(QString, call);
        const TestUser u = m_http->newUser();
        // A session of a minute ago, signed with the data folder's own secret.
        const QString stale = [&] {
            // The database is opened inside the lambda so that this connection is closed again
            // before the server is asked to write.
            Database db(QDir(m_backend.dataDir()).filePath(QStringLiteral("backend.sqlite")));
            const IdTokenSigner signer(db, QStringLiteral("demo-brivana"));
            // 60 seconds is far below the lifetime of 3600, so the token has not run out by age.
            // Since times are kept in whole seconds, the distance also puts it clearly before the
            // password change, which could otherwise fall in the same second.
            const qint64 then = QDateTime::currentSecsSinceEpoch() - 60;
            return signer.mint(u.uid, u.email, QString(), then, then);
        }();
        const HttpResult changed = m_http->identity(QStringLiteral("update"), ValueMap{{"idToken", u.idToken},
                                                                                       {"password", "nuova-segreta"},
                                                                                       {"returnSecureToken", true}});
        QCOMPARE(changed.status, 200);
        const QString fresh = changed.json().value(u"idToken").toString();

        // This one is a callable function, not an account call, so its error has another shape:
        // 401 with a status, and the code in the message.
        if (call == u"deleteMyAccount") {
            const HttpResult r = m_http->call(call, ValueMap(), stale);
            QCOMPARE(r.status, 401);
            QCOMPARE(r.errorStatus(), QStringLiteral("UNAUTHENTICATED"));
            QCOMPARE(r.errorMessage(), QStringLiteral("TOKEN_EXPIRED"));
        } else {
            // For lookup the body stays as it is, with only the token. The other two rows add the
            // field they try to change.
            ValueMap body{{"idToken", stale}};
            if (call == u"password")
                body.insert(QStringLiteral("password"), QStringLiteral("dell-intruso"));
            else if (call == u"displayName")
                body.insert(QStringLiteral("displayName"), QStringLiteral("Intruso"));
            // Password and name both go through update; lookup is the only row here whose name is
            // also the name of the call.
            const HttpResult r = m_http->identity(call == u"lookup" ? call : QStringLiteral("update"), body);
            QCOMPARE(r.status, 400);
            // Identity Toolkit's own shape: the code as the message, no status.
            const ValueMap expected{{"error", ValueMap{{"code", 400},
                                                       {"message", "TOKEN_EXPIRED"},
                                                       {"errors", ValueList{ValueMap{{"message", "TOKEN_EXPIRED"},
                                                                                     {"domain", "global"},
                                                                                     {"reason", "invalid"}}}}}}};
            // Compares the whole reply as text, so an extra field, such as a status, fails the
            // test just as a missing one would.
            QCOMPARE(Json::write(r.json()), Json::write(expected));
        }
        // The owner keeps the account, the password and the name, and the new session works.
        QCOMPARE(signIn(u.email, QStringLiteral("nuova-segreta")).status, 200);
        // Had the password row gone through, this password would now open the account. The check
        // runs for the other rows too, where it must fail just the same.
        QCOMPARE(errorMessage(signIn(u.email, QStringLiteral("dell-intruso"))),
                 QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
        const HttpResult mine = m_http->identity(QStringLiteral("lookup"), ValueMap{{"idToken", fresh}});
        QCOMPARE(mine.status, 200);
        // newUser() gave no display name here, so any name found would have come from the old
        // token's request.
        QVERIFY(!mine.json().value(u"users").toList().first().toMap().contains(u"displayName"));
    }

    // Addresses that read alike are one account: NFKC and lower case before any comparison.
    void lookAlikeAddressesAreOneAccount_data()
    {
        // Each row has an address of its own, because the test leaves the account locked at the
        // end.
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("lookAlike");
        QTest::newRow("full-width letters") << "sosia.uno@example.com" << QStringLiteral("ｓｏｓｉａ.uno@example.com");
        // Needs both steps: NFKC turns the wide sign and letters into @EXAMPLE, and lower case
        // then makes it @example.
        QTest::newRow("full-width at sign and domain")
            << "sosia.due@example.com" << QStringLiteral("sosia.due＠ＥＸＡＭＰＬＥ.com");
        QTest::newRow("capital domain") << "sosia.tre@example.com"
                                        << "sosia.tre@Example.COM";
        // The first spelling has é as the single character U+00E9, the second an e followed by the
        // combining accent U+0301. NFKC joins the pair into the single one.
        QTest::newRow("accent composed and not")
            << QStringLiteral("jos\u00e9@example.com") << QStringLiteral("jose\u0301@example.com");
        // U+FB03 is one character for the three letters ffi, so u, ffi and cio give ufficio.
        QTest::newRow("ligature") << "ufficio@example.com" << QStringLiteral("u\ufb03cio@example.com");
    }
    void lookAlikeAddressesAreOneAccount()
    {
        QFETCH(QString, registered);
        QFETCH(QString, lookAlike);
        const TestUser u = m_http->signUp(registered, QStringLiteral("segreta-sosia"));
        // Signs up with another password, so the sign-in below can tell which of the two the
        // account has kept.
        const HttpResult twin = m_http->identity(QStringLiteral("signUp"), ValueMap{{"email", lookAlike},
                                                                                    {"password", "altra-segreta"},
                                                                                    {"returnSecureToken", true}});
        QCOMPARE(errorMessage(twin), QStringLiteral("EMAIL_EXISTS"));
        // This has to come before the failed attempts, since a locked address refuses the right
        // password too.
        const HttpResult in = signIn(lookAlike, QStringLiteral("segreta-sosia"));
        QCOMPARE(in.status, 200);
        QCOMPARE(in.json().value(u"localId").toString(), u.uid);
        // Failures under the look-alike count against the same address.
        for (int i = 0; i < LoginThrottle::maxFailures; ++i)
            QCOMPARE(errorMessage(signIn(lookAlike, QStringLiteral("sbagliata"))),
                     QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
        // The failures were made with one spelling and the lock is met with the other. The
        // password is right, so only the shared count can be the reason for the refusal.
        QVERIFY(errorMessage(signIn(registered, QStringLiteral("segreta-sosia")))
                    .startsWith(u"TOO_MANY_ATTEMPTS_TRY_LATER"));
    }

    // Accounts stored before addresses were normalised: each takes its normal
    // form, unless that is held already; then it keeps its own spelling.
    void storedAddressesAreNormalisedOnStart()
    {
        // A process of its own, because this test stops and restarts the server, which the other
        // tests need running.
        LocalBackendProcess old;
        QVERIFY2(!old.start().isEmpty(), qPrintable(old.errorText()));
        BackendHttp http(old.baseUrl());
        const TestUser normal = http.signUp(QStringLiteral("gemello@example.com"), QStringLiteral("segreta-normale"));
        // Stopped before the rows are added, so that the next start is the first to see them.
        old.stop();
        {
            Database db(QDir(old.dataDir()).filePath(QStringLiteral("backend.sqlite")));
            // Two units are in use: the creation and password times are stored in milliseconds,
            // valid_since in seconds. A value of 1700000000000 is therefore stored as 1700000000
            // in the last column.
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // Writes straight to the table, since a sign-up over HTTP would normalise the address
            // and the old state could not arise. The password is hashed as the server expects, so
            // that signing in works afterwards.
            const auto insert = [&](const QString& uid, const QString& email, const QString& password) {
                db.prepare("INSERT INTO accounts (uid, email, password_hash, created_at, password_updated_at, "
                           "valid_since) VALUES (?, ?, ?, ?, ?, ?)")
                    .bind(1, uid)
                    .bind(2, email)
                    .bind(3, PasswordHash::make(password))
                    .bind(4, now)
                    .bind(5, now)
                    .bind(6, now / 1000)
                    .run();
            };
            insert(QStringLiteral("vecchio-largo"), QStringLiteral("ｖecchio@example.com"),
                   QStringLiteral("segreta-vecchia"));
            insert(QStringLiteral("vecchio-gemello"), QStringLiteral("ｇemello@example.com"),
                   QStringLiteral("segreta-gemella"));
        }
        // By now the block above has ended and closed its database connection. The same data
        // folder is used again, now with the two added rows.
        QVERIFY2(!old.start().isEmpty(), qPrintable(old.errorText()));
        // A new client, because the base URL is asked for again after the restart.
        BackendHttp again(old.baseUrl());
        // The member signIn() talks to the shared server, so this test needs its own version for
        // the restarted one.
        const auto signInThere = [&](const QString& email, const QString& password) {
            return again.identity(QStringLiteral("signInWithPassword"),
                                  ValueMap{{"email", email}, {"password", password}, {"returnSecureToken", true}});
        };
        const HttpResult wide = signInThere(QStringLiteral("vecchio@example.com"), QStringLiteral("segreta-vecchia"));
        QCOMPARE(wide.status, 200);
        QCOMPARE(wide.json().value(u"localId").toString(), QStringLiteral("vecchio-largo"));
        // The reply shows the normal form, so the stored address itself has changed and not just
        // the way it is looked up.
        QCOMPARE(wide.json().value(u"email").toString(), QStringLiteral("vecchio@example.com"));
        // The account that already held the normal form must come out of the restart with its uid
        // and password untouched.
        const HttpResult mine = signInThere(QStringLiteral("gemello@example.com"), QStringLiteral("segreta-normale"));
        QCOMPARE(mine.json().value(u"localId").toString(), normal.uid);
        const HttpResult twin = signInThere(QStringLiteral("ｇemello@example.com"), QStringLiteral("segreta-gemella"));
        QCOMPARE(twin.json().value(u"localId").toString(), QStringLiteral("vecchio-gemello"));
        old.stop();
    }

    // A failed sign-in costs a password hash whether or not the address has an account.
    void aFailedSignInTakesAsLongForAnUnknownAddress()
    {
        QList<qint64> known;
        QList<qint64> unknown;
        // A new user each round keeps the failures at three per address, below the five that bring
        // the lock. A locked address would answer with another code and perhaps in another time.
        for (int round = 0; round < 3; ++round) {
            const TestUser u = m_http->newUser();
            for (int i = 0; i < 3; ++i) {
                // Known and unknown addresses are timed in turn, so a change in the machine's load
                // touches both lists alike.
                QElapsedTimer t;
                t.start();
                QCOMPARE(errorMessage(signIn(u.email, QStringLiteral("sbagliata"))),
                         QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
                known << t.nsecsElapsed();
                t.restart();
                // A different address each time, so that failures do not add up on any one of them
                // either.
                const QString nobody = QStringLiteral("nessuno.%1.%2@example.com").arg(round).arg(i);
                QCOMPARE(errorMessage(signIn(nobody, QStringLiteral("sbagliata"))),
                         QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
                unknown << t.nsecsElapsed();
            }
        }
        // Sorted for the median: three rounds of three give nine values, and index 4 is the middle
        // one. A single slow request then can't decide the result, as it could with an average.
        std::sort(known.begin(), known.end());
        std::sort(unknown.begin(), unknown.end());
        const qint64 knownMedian = known[known.size() / 2];
        // The check below asks for more than half the known time: if a known address takes 100 ms,
        // an unknown one has to take over 50 ms. Only a quicker answer is a failure, not a slower
        // one.
        const qint64 unknownMedian = unknown[unknown.size() / 2];
        // Before, an unknown address answered about forty times sooner.
        QVERIFY2(unknownMedian * 2 > knownMedian,
                 qPrintable(
                     QStringLiteral("known %1 µs, unknown %2 µs").arg(knownMedian / 1000).arg(unknownMedian / 1000)));
    }

    void cleanupTestCase() { m_backend.stop(); }
};

// The sockets, timers and event loop used above need a QCoreApplication but no GUI, which this
// macro's main() provides.
QTEST_GUILESS_MAIN(TestLocalBackendIdentity)
#include "test_localbackend_identity.moc"
