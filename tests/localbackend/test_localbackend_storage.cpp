#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"

#include <QTest>

#include <memory>

class TestLocalBackendStorage : public QObject
{
    Q_OBJECT
private:
    LocalBackendProcess m_backend;
    std::unique_ptr<BackendHttp> m_http;
    TestUser m_user;

    static QString encoded(const QString& name) { return QString::fromLatin1(QUrl::toPercentEncoding(name)); }
    static QString bucketPath() { return QStringLiteral("/v0/b/demo-brivana.appspot.com/o"); }

    BackendHttp::Headers auth(const QByteArray& scheme = "Bearer ") const
    {
        return {{"Authorization", scheme + m_user.idToken.toLatin1()}};
    }

    HttpResult upload(const QString& name, const QByteArray& bytes, const QByteArray& type = "application/pdf")
    {
        BackendHttp::Headers h = auth();
        h.append({"Content-Type", type});
        return m_http->send("POST", bucketPath() + QStringLiteral("?uploadType=media&name=") + encoded(name), bytes, h);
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
        QByteArray bytes("%PDF-1.7\n");
        bytes.append(QByteArray(70000, '\0'));
        bytes.append("\xff\xfe binary tail");

        const HttpResult up = upload(name, bytes);
        QCOMPARE(up.status, 200);
        const ValueMap meta = up.json();
        QCOMPARE(meta.value(u"name").toString(), name);
        QCOMPARE(meta.value(u"bucket").toString(), QStringLiteral("demo-brivana.appspot.com"));
        QCOMPARE(meta.value(u"contentType").toString(), QStringLiteral("application/pdf"));
        QCOMPARE(meta.value(u"size").toString(), QString::number(bytes.size()));

        const HttpResult down = m_http->send("GET", bucketPath() + u'/' + encoded(name) + QStringLiteral("?alt=media"), {}, auth());
        QCOMPARE(down.status, 200);
        QCOMPARE(down.body, bytes);
        QCOMPARE(down.contentType, QByteArray("application/pdf"));

        const HttpResult info = m_http->send("GET", bucketPath() + u'/' + encoded(name), {}, auth());
        QCOMPARE(info.json().value(u"name").toString(), name);

        const HttpResult del = m_http->send("DELETE", bucketPath() + u'/' + encoded(name), {}, auth());
        QCOMPARE(del.status, 204);
        const HttpResult gone = m_http->send("GET", bucketPath() + u'/' + encoded(name) + QStringLiteral("?alt=media"), {}, auth());
        QCOMPARE(gone.status, 404);
        QCOMPARE(m_http->send("DELETE", bucketPath() + u'/' + encoded(name), {}, auth()).status, 404);
    }

    void uploadReplaces()
    {
        const QString name = QStringLiteral("users/%1/f24/doppio.jpg").arg(m_user.uid);
        upload(name, "primo", "image/jpeg");
        upload(name, "secondo", "image/png");
        const HttpResult down = m_http->send("GET", bucketPath() + u'/' + encoded(name) + QStringLiteral("?alt=media"), {}, auth());
        QCOMPARE(down.body, QByteArray("secondo"));
        QCOMPARE(down.contentType, QByteArray("image/png"));
    }

    void firebaseSchemeIsAccepted()
    {
        const QString name = QStringLiteral("users/%1/f24/schema.pdf").arg(m_user.uid);
        upload(name, "x");
        QCOMPARE(m_http->send("GET", bucketPath() + u'/' + encoded(name) + QStringLiteral("?alt=media"), {}, auth("Firebase "))
                     .status,
                 200);
    }

    void badRequests_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::newRow("no name") << "?uploadType=media" << 400;
        QTest::newRow("other upload type") << "?uploadType=resumable&name=users%2FUID%2Fa" << 400;
        QTest::newRow("outside the user's folder") << "?uploadType=media&name=pubblico%2Fa" << 403;
        QTest::newRow("the folder itself") << "?uploadType=media&name=users%2FUID%2F" << 403;
    }

    void badRequests()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        const HttpResult r = m_http->send("POST", bucketPath() + QString(query).replace(QStringLiteral("UID"), m_user.uid), "x", auth());
        QCOMPARE(r.status, status);
        QCOMPARE(r.json().value(u"error").toMap().value(u"code").toInt(), status);
    }

    void badTokenIsUnauthenticated()
    {
        const HttpResult r = m_http->send("GET", bucketPath() + u'/' + encoded(QStringLiteral("users/%1/x").arg(m_user.uid)), {},
                                          {{"Authorization", "Bearer nope"}});
        QCOMPARE(r.status, 401);
    }

    void cleanupTestCase() { m_backend.stop(); }
};

QTEST_GUILESS_MAIN(TestLocalBackendStorage)
#include "test_localbackend_storage.moc"
