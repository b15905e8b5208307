/*
 * Stops the local backend in different ways, by a kill in the middle of writes or by an orderly
 * stop, starts it again and checks that documents, accounts and id tokens are still good. A
 * restart calls start() on the same LocalBackendProcess, and a new client is built each time from
 * the base URL of the new run. Each test starts and stops the server it uses, so none depends on
 * another's data.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>

#include <memory>

class TestLocalBackendDurability : public QObject
{
    Q_OBJECT
private:
    LocalBackendProcess m_backend;

private Q_SLOTS:
    // Keeps several writes in flight, kills the server once enough have been answered, and then
    // requires every write answered with 200 to be there after the restart. Writes without such an
    // answer may be lost or kept; they are not checked.
    void acknowledgedWritesSurviveSigkill()
    {
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        auto http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        const TestUser user = http->newUser();

        // The total is well above what is sent by the kill: if all succeed, the 100th answer
        // arrives when 8 + 99 = 107 writes have gone out, so the kill falls in the middle of the
        // work.
        constexpr int total = 200;
        constexpr int killAfter = 100;
        constexpr int inFlight = 8;
        QNetworkAccessManager nam;
        // Document path to the integer it must hold.
        QHash<QString, qint64> acknowledged;
        int next = 0;
        int running = 0;
        bool killed = false;
        QEventLoop loop;

        // A std::function because the finished handler calls it again by name. It captures locals
        // by reference, which holds because loop.exec() below keeps them alive while replies
        // arrive.
        std::function<void()> sendOne = [&] {
            if (killed || next >= total)
                return;
            const int i = next++;
            const QString path = QStringLiteral("users/%1/scritture/w%2").arg(user.uid).arg(i);
            QNetworkRequest request(QUrl(m_backend.baseUrl().toString() + http->docs(path)));
            request.setRawHeader("Authorization", "Bearer " + user.idToken.toLatin1());
            request.setRawHeader("Content-Type", "application/json");
            // Bounds the wait for a request the killed server never answers, so `running` can
            // still reach 0.
            request.setTransferTimeout(10000);
            const QByteArray body = Json::write(ValueMap{{"fields", ValueMap{{"i", Typed::integer(i * 7)}}}});
            QNetworkReply* reply = nam.sendCustomRequest(request, "PATCH", body);
            ++running;
            // reply, path and i are copied: the handler runs after this call of sendOne has
            // returned.
            connect(reply, &QNetworkReply::finished, &loop, [&, reply, path, i] {
                --running;
                // Without an HTTP answer the attribute is empty and gives 0. A 200 handled after
                // the kill still counts, since the server had promised that write.
                if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
                    acknowledged.insert(path, i * 7);
                reply->deleteLater();
                if (!killed && acknowledged.size() >= killAfter) {
                    killed = true;
                    m_backend.kill(); // with writes still on the way
                }
                if (!killed)
                    sendOne();
                // Leaves only when the last reply has finished, so no handler runs later on a
                // half-used state.
                if (running == 0)
                    loop.quit();
            });
        };
        for (int i = 0; i < inFlight; ++i)
            sendOne();
        // Ends the wait after 60 seconds if the replies stall; the checks below then decide.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        QVERIFY(killed);
        QVERIFY(acknowledged.size() >= killAfter);
        // Some writes were never sent, so the kill really came before the work was over.
        QVERIFY(next < total);

        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        // The id token from before the crash is still good: the signing secret lives in the data folder.
        for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it) {
            const HttpResult r = http->getDoc(it.key(), user.idToken);
            QVERIFY2(r.status == 200, qPrintable(it.key()));
            // Each document holds seven times its number: w3 must give 21.
            QCOMPARE(r.json().value(u"fields").toMap().value(u"i").toMap().value(u"integerValue").toString(),
                     QString::number(it.value()));
        }
        m_backend.stop();
    }

    // Starts twice with the same seed. The second start must neither put the counter back nor drop
    // the invoice added in between.
    void aRestartWithTheDemoSeedKeepsWhatTheUserDid()
    {
        LocalBackendProcess demo;
        const QString seed = LocalBackendProcess::demoSeedFile();
        const QString contatore = QStringLiteral("users/demo-forfettario-0001/meta/fatture_2026");
        const QString fattura = QStringLiteral("users/demo-forfettario-0001/fatture_emesse/fatture_2026_dopo_il_seed");
        auto accedi = [](BackendHttp& http) {
            return http
                .identity(QStringLiteral("signInWithPassword"), ValueMap{{"email", "forfettario@brivana.local"},
                                                                         {"password", "demo-forfettario-2026"},
                                                                         {"returnSecureToken", true}})
                .json()
                .value(u"idToken")
                .toString();
        };
        auto progressivo = [&](BackendHttp& http, const QString& token) {
            return http.getDoc(contatore, token)
                .json()
                .value(u"fields")
                .toMap()
                .value(u"progressivo")
                .toMap()
                .value(u"integerValue")
                .toString();
        };
        // Declared outside the block, since it is compared after the restart.
        QString numero;
        {
            QVERIFY2(!demo.start(seed).isEmpty(), qPrintable(demo.errorText()));
            BackendHttp http(demo.baseUrl());
            const QString token = accedi(http);
            QVERIFY(!token.isEmpty());
            // The counter is read as decimal text and raised by one: "7" becomes "8".
            numero = QString::number(progressivo(http, token).toLongLong() + 1);
            // The mask limits the write to progressivo, so other fields of the counter document
            // are kept.
            QCOMPARE(http.patchDoc(contatore + QStringLiteral("?updateMask.fieldPaths=progressivo"),
                                   {{"progressivo", Typed::integer(numero.toLongLong())}}, token)
                         .status,
                     200);
            QCOMPARE(http.patchDoc(fattura, {{"numero", Typed::str(numero)}}, token).status, 200);
            demo.stop();
        }
        QVERIFY2(!demo.start(seed).isEmpty(), qPrintable(demo.errorText()));
        BackendHttp http(demo.baseUrl());
        const QString token = accedi(http);
        QCOMPARE(progressivo(http, token), numero);
        QCOMPARE(http.getDoc(fattura, token).status, 200);
        demo.stop();
    }

    void sigtermStopsCleanly()
    {
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        BackendHttp http(m_backend.baseUrl());
        const TestUser user = http.newUser();
        QCOMPARE(http.patchDoc(QStringLiteral("users/") + user.uid, {{"a", Typed::integer(1)}}, user.idToken).status,
                 200);
        m_backend.stop();
        QVERIFY(!m_backend.isRunning());
        // The log line shows that the server ended through its own shutdown.
        QVERIFY(m_backend.serverLog().contains(QStringLiteral("[localbackend] stopped")));
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        BackendHttp again(m_backend.baseUrl());
        // The account itself must survive, so this signs in again with the password; the read
        // below uses the token from before the stop.
        const HttpResult signIn = again.identity(QStringLiteral("signInWithPassword"),
                                                 ValueMap{{"email", user.email}, {"password", user.password}});
        QCOMPARE(signIn.status, 200);
        QCOMPARE(again.getDoc(QStringLiteral("users/") + user.uid, user.idToken).status, 200);
        m_backend.stop();
    }

    void listensOnLoopbackOnly()
    {
        const QUrl base = m_backend.start();
        QVERIFY2(!base.isEmpty(), qPrintable(m_backend.errorText()));
        QCOMPARE(base.host(), QStringLiteral("127.0.0.1"));
        // QUrl::port() gives -1 when the URL names no port.
        QVERIFY(base.port() > 0);
        m_backend.stop();
    }
};

QTEST_GUILESS_MAIN(TestLocalBackendDurability)
#include "test_localbackend_durability.moc"
