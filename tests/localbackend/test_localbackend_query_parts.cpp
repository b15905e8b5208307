// Whole collections large enough that their answer is made in parts side by
// side: every answer, fresh, kept or made from the one before it, holds what a
// single run of the store gives, and one made while commits land holds each
// commit whole or not at all.
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

class TestLocalBackendQueryParts : public QObject
{
    Q_OBJECT
private:
    LocalBackendProcess m_backend;
    std::unique_ptr<BackendHttp> m_http;
    TestUser m_user;

    QString runQuery() const { return m_http->docs(QStringLiteral("users/%1:runQuery").arg(m_user.uid)); }

    static QByteArray queryBody(const QString& name, bool descending, const QByteArray& more = {})
    {
        return "{\"structuredQuery\":{\"from\":[{\"collectionId\":\"" + name.toUtf8() + "\"}],\"orderBy\":[" +
               (descending ? QByteArray("{\"field\":{\"fieldPath\":\"__name__\"},\"direction\":\"DESCENDING\"}")
                           : QByteArray()) +
               "]" + more + "}}";
    }

    // The answer's bytes with its read time, the same in every row, left out.
    QByteArray answer(const QByteArray& body)
    {
        const HttpResult r = m_http->send("POST", runQuery(), body, BackendHttp::bearer(m_user.idToken));
        [&] { QCOMPARE(r.status, 200); }();
        static const QByteArray key = "\"readTime\":";
        const qsizetype at = r.body.indexOf(key);
        if (at < 0)
            return r.body;
        const QByteArray readTime = r.body.mid(at, r.body.indexOf('"', at + key.size() + 1) + 1 - at);
        return QByteArray(r.body).replace(readTime, QByteArray(key + "\"\""));
    }

    // Documents id0000… of `bytes` of text each, written by commits of 256.
    void fill(const QString& collection, int documents, int bytes)
    {
        for (int from = 0; from < documents; from += 256) {
            QByteArray body = "{\"writes\":[";
            for (int i = from; i < qMin(documents, from + 256); ++i) {
                if (i > from)
                    body += ',';
                body += "{\"update\":{\"name\":\"" +
                        m_http->documentName(collection + QStringLiteral("/id%1").arg(i, 4, 10, QChar(u'0'))).toUtf8() +
                        "\",\"fields\":{\"n\":{\"integerValue\":\"" + QByteArray::number(i) +
                        "\"},\"testo\":{\"stringValue\":\"" + QByteArray(bytes, char('a' + i % 26)) + "\"}}}}";
            }
            body += "]}";
            const HttpResult r = m_http->send("POST", m_http->docs(QStringLiteral(":commit")), body,
                                              BackendHttp::bearer(m_user.idToken));
            QCOMPARE(r.status, 200);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!m_backend.start(LocalBackendProcess::demoSeedFile()).isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        m_user = m_http->newUser();
    }

    void answerIsTheOneRunsGive_data()
    {
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("count");
        // 1024 documents: four parts of 256, their bounds at id0256, id0512 and id0768.
        const struct
        {
            const char* what;
            const char* method;
            const char* id;
            int count;
        } writes[] = {
            {"changed first", "PATCH", "id0000", 1024},
            {"changed at a part's start", "PATCH", "id0256", 1024},
            {"changed at a part's end", "PATCH", "id0767", 1024},
            {"changed last", "PATCH", "id1023", 1024},
            {"created between two parts", "PATCH", "id0511x", 1025},
            {"deleted at a part's start", "DELETE", "id0512", 1023},
        };
        for (const bool descending : {false, true}) {
            for (const auto& w : writes)
                QTest::addRow("%s, %s", descending ? "descending" : "ascending", w.what)
                    << descending << QByteArray(w.method) << QString::fromLatin1(w.id) << w.count;
        }
    }

    void answerIsTheOneRunsGive()
    {
        QFETCH(bool, descending);
        QFETCH(QByteArray, method);
        QFETCH(QString, id);
        QFETCH(int, count);
        static int round = 0;
        const QString name = QStringLiteral("grande%1").arg(++round);
        const QString c = QStringLiteral("users/%1/%2").arg(m_user.uid, name);
        // Parts of over a megabyte: the answers after a write point at their bytes rather than copy them.
        fill(c, 1024, 4600);
        // A limit makes it another query, answered in one run of the store, never from an answer before it.
        const auto single = [&] { return answer(queryBody(name, descending, ",\"limit\":100000")); };
        const auto whole = [&](const QByteArray& spaces) { return answer(queryBody(name, descending) + spaces); };
        const QByteArray alone = single();
        QCOMPARE(Json::parse(alone).toList().size(), 1024);
        QCOMPARE(whole({}), alone);
        QCOMPARE(whole({}), alone);
        QCOMPARE(whole(" "), alone);

        const QString target = c + u'/' + id;
        if (method == "DELETE")
            QCOMPARE(m_http->deleteDoc(target, m_user.idToken).status, 200);
        else
            QCOMPARE(
                m_http->patchDoc(target, ValueMap{{"v", Typed::str(QStringLiteral("nuovo"))}}, m_user.idToken).status,
                200);
        const QByteArray after = single();
        QCOMPARE(Json::parse(after).toList().size(), count);
        QCOMPARE(whole({}), after);
        QCOMPARE(whole("  "), after);
        // Once more, from an answer that already points at another's parts.
        QCOMPARE(
            m_http->patchDoc(c + QStringLiteral("/id0300"), ValueMap{{"v", Typed::integer(2)}}, m_user.idToken).status,
            200);
        QCOMPARE(whole({}), single());
    }

    void answersBesideCommitsHoldEachWhole()
    {
        // Commits of the first and the last document, in the first and the last
        // part, land while answers made in parts are read: each answer holds both
        // of a commit or neither.
        const QString name = QStringLiteral("coppie_grandi");
        const QString c = QStringLiteral("users/%1/%2").arg(m_user.uid, name);
        fill(c, 1024, 64);
        QNetworkAccessManager nam;
        QNetworkRequest request(m_http->base().resolved(QUrl(runQuery())));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Authorization", "Bearer " + m_user.idToken.toUtf8());
        QList<ValueList> answers;
        int inFlight = 0;
        int sent = 0;
        const auto send = [&] {
            ++inFlight;
            // Each body new: no answer kept from before serves it, each is made afresh.
            QNetworkReply* reply = nam.post(request, queryBody(name, false) + QByteArray(++sent, ' '));
            connect(reply, &QNetworkReply::finished, this, [&, reply] {
                --inFlight;
                reply->deleteLater();
                answers.append(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200
                                   ? Json::parse(reply->readAll()).toList()
                                   : ValueList{});
            });
        };
        constexpr int commits = 12;
        for (int i = 1; i <= commits; ++i) {
            for (int k = 0; k < 4; ++k)
                send();
            ValueList writes;
            for (const char* id : {"id0000", "id1023"}) {
                const QString doc = m_http->documentName(c + u'/' + QLatin1StringView(id));
                writes.append(
                    ValueMap{{"update", ValueMap{{"name", doc}, {"fields", ValueMap{{"v", Typed::integer(i)}}}}},
                             {"updateMask", ValueMap{{"fieldPaths", ValueList{QStringLiteral("v")}}}}});
            }
            QCOMPARE(m_http
                         ->json("POST", m_http->docs(QStringLiteral(":commit")), ValueMap{{"writes", writes}},
                                m_user.idToken)
                         .status,
                     200);
        }
        QVERIFY(QTest::qWaitFor([&] { return inFlight == 0; }, 60000));
        QCOMPARE(answers.size(), 4 * commits);
        for (const ValueList& rows : answers) {
            QCOMPARE(rows.size(), 1024);
            const auto v = [](const Value& row) {
                return row.toMap()
                    .value(u"document")
                    .toMap()
                    .value(u"fields")
                    .toMap()
                    .value(u"v")
                    .toMap()
                    .value(u"integerValue");
            };
            QCOMPARE(v(rows.first()), v(rows.last()));
        }
    }

    void cleanupTestCase() { m_backend.stop(); }
};

QTEST_GUILESS_MAIN(TestLocalBackendQueryParts)
#include "test_localbackend_query_parts.moc"
