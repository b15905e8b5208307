/*
 * Exercises the object storage side of the local backend over HTTP against a server process
 * started once for the run. A single account is created in the set-up, and its token signs nearly
 * every request, so the tests depend on that set-up but not on one another: each works under
 * object names of its own. Requests go through the HTTP helper, except where a header has to
 * arrive unaltered and is written to a bare socket. The quota test starts a second server with a
 * small limit, so that its refusals do not touch the shared account.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <memory>

class TestLocalBackendStorage : public QObject
{
    Q_OBJECT
private:
    // Has to be started before m_http is made, since the client takes its base URL from the
    // running server.
    LocalBackendProcess m_backend;
    std::unique_ptr<BackendHttp> m_http;
    // The account behind auth(), upload() and rawUpload(). Names outside users/<its uid>/ are
    // refused with 403.
    TestUser m_user;

    // Slashes are encoded too, so a whole object name fits in one path segment or one query value:
    // "users/u/f24/a.pdf" becomes "users%2Fu%2Ff24%2Fa.pdf". The result is plain ASCII, so the
    // Latin-1 conversion loses nothing.
    static QString encoded(const QString& name) { return QString::fromLatin1(QUrl::toPercentEncoding(name)); }
    static QString bucketPath() { return QStringLiteral("/v0/b/demo-brivana.appspot.com/o"); }

    // The scheme is joined to the token as it stands, so a caller has to pass its trailing space,
    // as in "Firebase ".
    BackendHttp::Headers auth(const QByteArray& scheme = "Bearer ") const
    {
        return {{"Authorization", scheme + m_user.idToken.toLatin1()}};
    }

    // Gives back the answer unchecked: a test that needs the upload to have worked must look at
    // the status or download the object afterwards.
    HttpResult upload(const QString& name, const QByteArray& bytes, const QByteArray& type = "application/pdf")
    {
        BackendHttp::Headers h = auth();
        h.append({"Content-Type", type});
        return m_http->send("POST", bucketPath() + QStringLiteral("?uploadType=media&name=") + encoded(name), bytes, h);
    }

    // An upload sent byte for byte, so that a header value reaches the server as it stands.
    QByteArray rawUpload(const QString& name, const QByteArray& contentType, const QByteArray& bytes)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_backend.port());
        // An empty answer reads as status 0 in the caller, so a failed connection shows up as a
        // failed comparison.
        if (!socket.waitForConnected(5000))
            return {};
        socket.write("POST " + bucketPath().toLatin1() + "?uploadType=media&name=" + encoded(name).toLatin1() +
                     " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_backend.port()) +
                     "\r\nAuthorization: Bearer " + m_user.idToken.toLatin1() + "\r\nContent-Type: " + contentType +
                     "\r\nContent-Length: " + QByteArray::number(bytes.size()) + "\r\nConnection: close\r\n\r\n" +
                     bytes);
        QByteArray answer;
        // "Connection: close" makes the server's hang-up the end of the answer. A silence of five
        // seconds ends the loop as well, and the last readAll() picks up bytes that arrived
        // together with the disconnect.
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
            answer += socket.readAll();
        return answer + socket.readAll();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        m_user = m_http->newUser();
    }

    void uploadDownloadDelete()
    {
        const QString name = QStringLiteral("users/%1/f24/f24_1735000000000.pdf").arg(m_user.uid);
        // A zero run and bytes that are not valid UTF-8 show that content is handled as bytes, not
        // as text: 9 + 70000 + 14 = 70023 bytes, cut short by anything that stops at the first
        // zero.
        QByteArray bytes("%PDF-1.7\n");
        bytes.append(QByteArray(70000, '\0'));
        bytes.append("\xff\xfe binary tail");

        const HttpResult up = upload(name, bytes);
        QCOMPARE(up.status, 200);
        const ValueMap meta = up.json();
        QCOMPARE(meta.value(u"name").toString(), name);
        QCOMPARE(meta.value(u"bucket").toString(), QStringLiteral("demo-brivana.appspot.com"));
        QCOMPARE(meta.value(u"contentType").toString(), QStringLiteral("application/pdf"));
        // The size travels as a JSON string, "70023", not as a number.
        QCOMPARE(meta.value(u"size").toString(), QString::number(bytes.size()));

        const HttpResult down = m_http->send("GET", bucketPath() + u'/' + encoded(name) + QStringLiteral("?alt=media"),
                                             {}, auth());
        QCOMPARE(down.status, 200);
        QCOMPARE(down.body, bytes);
        QCOMPARE(down.contentType, QByteArray("application/pdf"));

        // Without alt=media the same address gives the object's metadata instead of its bytes.
        const HttpResult info = m_http->send("GET", bucketPath() + u'/' + encoded(name), {}, auth());
        QCOMPARE(info.json().value(u"name").toString(), name);

        const HttpResult del = m_http->send("DELETE", bucketPath() + u'/' + encoded(name), {}, auth());
        QCOMPARE(del.status, 204);
        const HttpResult gone = m_http->send("GET", bucketPath() + u'/' + encoded(name) + QStringLiteral("?alt=media"),
                                             {}, auth());
        QCOMPARE(gone.status, 404);
        // Deleting is not silently repeatable: the second DELETE finds no object and says so.
        QCOMPARE(m_http->send("DELETE", bucketPath() + u'/' + encoded(name), {}, auth()).status, 404);
    }

    void uploadReplaces()
    {
        const QString name = QStringLiteral("users/%1/f24/doppio.jpg").arg(m_user.uid);
        // The two uploads differ in both bytes and type, so the download shows that the second
        // replaced the content and its type together, with nothing of the first left over.
        upload(name, "primo", "image/jpeg");
        upload(name, "secondo", "image/png");
        const HttpResult down = m_http->send("GET", bucketPath() + u'/' + encoded(name) + QStringLiteral("?alt=media"),
                                             {}, auth());
        QCOMPARE(down.body, QByteArray("secondo"));
        QCOMPARE(down.contentType, QByteArray("image/png"));
    }

    void firebaseSchemeIsAccepted()
    {
        const QString name = QStringLiteral("users/%1/f24/schema.pdf").arg(m_user.uid);
        upload(name, "x");
        QCOMPARE(m_http
                     ->send("GET", bucketPath() + u'/' + encoded(name) + QStringLiteral("?alt=media"), {},
                            auth("Firebase "))
                     .status,
                 200);
    }

    void badRequests_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        // The queries are already percent-encoded because they are appended to the path as they
        // are. UID stands for the account's id and is filled in by the test.
        QTest::newRow("no name") << "?uploadType=media" << 400;
        QTest::newRow("other upload type") << "?uploadType=resumable&name=users%2FUID%2Fa" << 400;
        QTest::newRow("outside the user's folder") << "?uploadType=media&name=pubblico%2Fa" << 403;
        // The name ends at the slash, so it has the right prefix but names no object inside the
        // folder.
        QTest::newRow("the folder itself") << "?uploadType=media&name=users%2FUID%2F" << 403;
    }

    void badRequests()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        const HttpResult r = m_http->send("POST",
                                          bucketPath() + QString(query).replace(QStringLiteral("UID"), m_user.uid), "x",
                                          auth());
        QCOMPARE(r.status, status);
        // The error body repeats the HTTP status as a number under error.code, and the two have to
        // agree.
        QCOMPARE(r.json().value(u"error").toMap().value(u"code").toInt(), status);
    }

    void badTokenIsUnauthenticated()
    {
        // Nothing was stored under this name, so 401 instead of 404 also shows that the token is
        // judged before the object is looked up.
        const HttpResult r = m_http->send("GET",
                                          bucketPath() + u'/' + encoded(QStringLiteral("users/%1/x").arg(m_user.uid)),
                                          {}, {{"Authorization", "Bearer nope"}});
        QCOMPARE(r.status, 401);
    }

    // A header value is kept only when it can go back into a head as it came:
    // no CR, LF or other control character, nothing past ASCII, and short.
    void headerValuesAreCheckedOnTheWayIn_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::newRow("plain") << QByteArray("application/pdf") << 200;
        QTest::newRow("with parameters") << QByteArray("text/plain; charset=utf-8; name=\"a b\"") << 200;
        // A lone CR without LF: a check for whole line ends would miss it, yet it could break a
        // head when sent back.
        QTest::newRow("carriage return") << QByteArray("text/html\rX-Iniettata: 1") << 400;
        QTest::newRow("carriage return in a parameter") << QByteArray("text/plain; a=\"x\ry\"") << 400;
        // Tab is the one control character let through.
        QTest::newRow("tab inside") << QByteArray("text/plain;\tcharset=utf-8") << 200;
        QTest::newRow("control character") << QByteArray("text/plain\x01") << 400;
        QTest::newRow("escape") << QByteArray("text/\x1b[31mplain") << 400;
        QTest::newRow("delete") << QByteArray("text/plain\x7f") << 400;
        QTest::newRow("past ASCII") << QByteArray("text/plain; name=caff\xc3\xa8") << 400;
        // The prefix is 14 bytes, so the value is 264 bytes long.
        QTest::newRow("over 256 bytes") << QByteArray("text/plain; x=") + QByteArray(250, 'a') << 400;
    }
    void headerValuesAreCheckedOnTheWayIn()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        // The row's tag is part of the name, so each row has its own object and an accepted row
        // cannot hide a refused one from the 404 check below.
        const QString name =
            QStringLiteral("users/%1/tipi/%2").arg(m_user.uid, QString::fromLatin1(QTest::currentDataTag()));
        const QByteArray answer = rawUpload(name, contentType, "contenuto");
        // "HTTP/1.1 " takes 9 characters, so the three digits of the status start at index 9.
        QCOMPARE(answer.mid(9, 3).toInt(), status);
        const HttpResult down = m_http->send("GET", bucketPath() + u'/' + encoded(name) + QStringLiteral("?alt=media"),
                                             {}, auth());
        // A refusal has to leave nothing behind: the object must not exist, not even with a
        // replaced type.
        if (status != 200) {
            QVERIFY(answer.contains("\"INVALID_ARGUMENT\""));
            QCOMPARE(down.status, 404);
            return;
        }
        QCOMPARE(down.status, 200);
        // The type comes back byte for byte, with its parameters, quotes and tab.
        QCOMPARE(down.contentType, contentType);
        QCOMPARE(down.body, QByteArray("contenuto"));
    }

    // Each account keeps at most its quota, in every bucket together; a replaced
    // or deleted object gives its room back, and another account has its own.
    void eachAccountHasAQuota()
    {
        LocalBackendProcess small;
        // The figures below place this limit between 1000 KB, which fits, and 1200 KB, which does
        // not.
        QVERIFY2(!small.start({}, {QStringLiteral("--storage-quota"), QStringLiteral("1")}).isEmpty(),
                 qPrintable(small.errorText()));
        BackendHttp http(small.baseUrl());
        const TestUser one = http.newUser();
        const TestUser two = http.newUser();
        // Takes the account and bucket as arguments, since the quota is checked across accounts
        // and across buckets.
        const auto put = [&http](const TestUser& u, const QString& bucket, const QString& file, qsizetype kb) {
            return http.send("POST",
                             QStringLiteral("/v0/b/%1/o?uploadType=media&name=").arg(bucket) +
                                 encoded(QStringLiteral("users/%1/%2").arg(u.uid, file)),
                             QByteArray(kb * 1024, 'x'),
                             {{"Authorization", "Bearer " + u.idToken.toLatin1()},
                              {"Content-Type", "application/pdf"}});
        };
        QCOMPARE(put(one, QStringLiteral("a"), QStringLiteral("primo.pdf"), 600).status, 200);
        // 600 KB are held and 600 more would make 1200, so the upload is refused whole.
        const HttpResult over = put(one, QStringLiteral("a"), QStringLiteral("secondo.pdf"), 600);
        QCOMPARE(over.status, 402);
        QCOMPARE(over.errorStatus(), QStringLiteral("RESOURCE_EXHAUSTED"));
        QCOMPARE(put(one, QStringLiteral("altro-bucket"), QStringLiteral("secondo.pdf"), 600).status, 402);
        // The same size passes for the second account, whose use starts from zero.
        QCOMPARE(put(two, QStringLiteral("a"), QStringLiteral("suo.pdf"), 600).status, 200);
        // Replacing the one object: its own bytes do not count twice.
        QCOMPARE(put(one, QStringLiteral("a"), QStringLiteral("primo.pdf"), 1000).status, 200);
        // The refused upload stored no object, so it takes no room either.
        QCOMPARE(http.send("GET",
                           QStringLiteral("/v0/b/a/o/") + encoded(QStringLiteral("users/%1/secondo.pdf").arg(one.uid)),
                           {}, {{"Authorization", "Bearer " + one.idToken.toLatin1()}})
                     .status,
                 404);
        QCOMPARE(http.send("DELETE",
                           QStringLiteral("/v0/b/a/o/") + encoded(QStringLiteral("users/%1/primo.pdf").arg(one.uid)),
                           {}, {{"Authorization", "Bearer " + one.idToken.toLatin1()}})
                     .status,
                 204);
        // The very upload refused before now passes, because the delete gave back the 1000 KB held
        // in the other bucket.
        QCOMPARE(put(one, QStringLiteral("altro-bucket"), QStringLiteral("secondo.pdf"), 600).status, 200);
        small.stop();
    }

    // Without the setting an account keeps far more than any one upload.
    void theDefaultQuotaIsGenerous()
    {
        for (int i = 0; i < 3; ++i) {
            // Three objects of 9 MiB, 27 MiB together, under names that differ so that they add up
            // instead of replacing each other.
            const HttpResult r = upload(QStringLiteral("users/%1/grandi/%2.pdf").arg(m_user.uid).arg(i),
                                        QByteArray(9 << 20, 'p'));
            QCOMPARE(r.status, 200);
        }
    }

    void cleanupTestCase() { m_backend.stop(); }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included after it because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLocalBackendStorage)
#include "test_localbackend_storage.moc"
