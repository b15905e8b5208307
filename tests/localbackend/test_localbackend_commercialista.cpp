#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"

#include <QTest>

#include <memory>

// The link between a client and an accountant made by invitation, the chat it
// opens and who may read and write that chat, between real accounts.
class TestLocalBackendCommercialista : public QObject
{
    Q_OBJECT
private:
    LocalBackendProcess m_backend;
    std::unique_ptr<BackendHttp> m_http;
    TestUser m_cliente;
    TestUser m_commercialista;
    TestUser m_terzo;
    QString m_dmId;
    QString m_messaggio;

    QString mint(const TestUser& who)
    {
        const HttpResult r = m_http->call(QStringLiteral("mintBrivanaInvite"),
                                          ValueMap{{"inviteeName", "Studio Rossi"},
                                                   {"inviteeEmail", "rossi@example.com"},
                                                   {"inviteePhone", Value()},
                                                   {"role", "commercialista"}},
                                          who.idToken);
        return r.json().value(u"result").toMap().value(u"token").toString();
    }

    HttpResult claim(const QString& token, const TestUser& who)
    {
        return m_http->call(QStringLiteral("claimBrivanaInvite"), ValueMap{{"token", token}}, who.idToken);
    }

    ValueMap campi(const QString& path, const TestUser& who)
    {
        return m_http->getDoc(path, who.idToken).json().value(u"fields").toMap();
    }

    QString messaggi() const { return QStringLiteral("brivana_dm/") + m_dmId + QStringLiteral("/messages"); }

    HttpResult aggiungi(const TestUser& who, const QString& sender, const ValueList& readBy)
    {
        const ValueMap body{{"fields", ValueMap{{"senderUid", Typed::str(sender)},
                                                {"text", Typed::str("Ciao")},
                                                {"readBy", Typed::array(readBy)}}}};
        return m_http->json("POST", m_http->docs(messaggi()), body, who.idToken);
    }

    HttpResult segnaLetto(const TestUser& who, const ValueList& readBy)
    {
        return m_http->send("PATCH", m_http->docs(m_messaggio + QStringLiteral("?updateMask.fieldPaths=readBy")),
                            Json::write(ValueMap{{"fields", ValueMap{{"readBy", Typed::array(readBy)}}}}),
                            BackendHttp::bearer(who.idToken));
    }

    HttpResult leggiMessaggi(const TestUser& who)
    {
        return m_http->send("POST", m_http->docs(QStringLiteral("brivana_dm/") + m_dmId + QStringLiteral(":runQuery")),
                            "{\"structuredQuery\":{\"from\":[{\"collectionId\":\"messages\"}]}}",
                            BackendHttp::bearer(who.idToken));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        m_cliente = m_http->newUser();
        m_commercialista = m_http->newUser();
        m_terzo = m_http->newUser();
    }

    void unknownOrOwnCodesAreRefused()
    {
        QCOMPARE(claim(QStringLiteral("inesistente"), m_commercialista).errorStatus(), QStringLiteral("NOT_FOUND"));
        QCOMPARE(claim(QString(), m_commercialista).errorStatus(), QStringLiteral("NOT_FOUND"));
        const QString token = mint(m_cliente);
        QVERIFY(token.size() >= 24);
        QCOMPARE(claim(token, m_cliente).errorStatus(), QStringLiteral("FAILED_PRECONDITION"));
    }

    void claimingLinksBothUsersAndOpensTheChat()
    {
        const QString token = mint(m_cliente);
        QVERIFY(mint(m_cliente) != token);
        const HttpResult r = claim(token, m_commercialista);
        QCOMPARE(r.status, 200);
        const ValueMap result = r.json().value(u"result").toMap();
        QCOMPARE(result.value(u"partnerUid").toString(), m_cliente.uid);
        m_dmId = result.value(u"dmId").toString();
        QVERIFY(!m_dmId.isEmpty());

        const ValueMap cliente = campi(QStringLiteral("users/") + m_cliente.uid, m_cliente);
        QCOMPARE(cliente.value(u"dmIdCommercialista").toMap().value(u"stringValue").toString(), m_dmId);
        QCOMPARE(cliente.value(u"commercialistaUid").toMap().value(u"stringValue").toString(), m_commercialista.uid);
        const ValueMap commercialista = campi(QStringLiteral("users/") + m_commercialista.uid, m_commercialista);
        const ValueMap voce = commercialista.value(u"clienti").toMap().value(u"mapValue").toMap().value(u"fields")
                                  .toMap().value(m_cliente.uid).toMap().value(u"mapValue").toMap().value(u"fields").toMap();
        QCOMPARE(voce.value(u"dmId").toMap().value(u"stringValue").toString(), m_dmId);

        // A used code stays used, for the third account too.
        QCOMPARE(claim(token, m_terzo).errorStatus(), QStringLiteral("ALREADY_EXISTS"));
        QCOMPARE(claim(token, m_commercialista).errorStatus(), QStringLiteral("ALREADY_EXISTS"));
        // Each side is told.
        const QString notifiche = QStringLiteral("users/%1:runQuery");
        for (const TestUser* u : {&m_cliente, &m_commercialista}) {
            const HttpResult q = m_http->send("POST", m_http->docs(notifiche.arg(u->uid)),
                                              "{\"structuredQuery\":{\"from\":[{\"collectionId\":\"notifiche\"}]}}",
                                              BackendHttp::bearer(u->idToken));
            QVERIFY2(q.body.contains("commercialista_collegato"), q.body.constData());
        }
    }

    void onlyMembersWriteMessagesAsThemselves()
    {
        QCOMPARE(aggiungi(m_terzo, m_terzo.uid, {Typed::str(m_terzo.uid)}).status, 403);
        QCOMPARE(aggiungi(m_cliente, m_commercialista.uid, {}).status, 403);
        QCOMPARE(aggiungi(m_cliente, m_cliente.uid, {Typed::str(m_commercialista.uid)}).status, 403);
        const HttpResult ok = aggiungi(m_cliente, m_cliente.uid, {Typed::str(m_cliente.uid)});
        QCOMPARE(ok.status, 200);
        m_messaggio = ok.json().value(u"name").toString().section(QStringLiteral("/documents/"), 1);
        QVERIFY(m_messaggio.startsWith(messaggi()));
    }

    void onlyMembersReadTheChat()
    {
        QCOMPARE(leggiMessaggi(m_commercialista).status, 200);
        QVERIFY(leggiMessaggi(m_commercialista).body.contains("Ciao"));
        QCOMPARE(leggiMessaggi(m_terzo).status, 403);
        QCOMPARE(m_http->getDoc(m_messaggio, m_terzo.idToken).status, 403);
        QCOMPARE(m_http->getDoc(QStringLiteral("brivana_dm/") + m_dmId, m_terzo.idToken).status, 403);
        QCOMPARE(m_http->getDoc(QStringLiteral("brivana_dm/") + m_dmId, m_commercialista.idToken).status, 200);
    }

    void readMarksGainOnlyTheReader()
    {
        const Value cliente = Typed::str(m_cliente.uid);
        const Value commercialista = Typed::str(m_commercialista.uid);
        const Value terzo = Typed::str(m_terzo.uid);
        QCOMPARE(segnaLetto(m_commercialista, {cliente, terzo}).status, 403);
        QCOMPARE(segnaLetto(m_commercialista, {commercialista}).status, 403);
        QCOMPARE(segnaLetto(m_terzo, {cliente, terzo}).status, 403);
        QCOMPARE(segnaLetto(m_commercialista, {cliente, commercialista}).status, 200);
        QCOMPARE(segnaLetto(m_cliente, {cliente}).status, 403);
        QCOMPARE(m_http->deleteDoc(m_messaggio, m_cliente.idToken).status, 403);
    }

    void theChatDocumentTakesOnlyTheLastMessageFields()
    {
        const QString chat = m_http->docs(QStringLiteral("brivana_dm/") + m_dmId);
        auto patch = [&](const QString& field, const Value& v, const TestUser& who) {
            return m_http->send("PATCH", chat + QStringLiteral("?updateMask.fieldPaths=") + field,
                                Json::write(ValueMap{{"fields", ValueMap{{field, v}}}}), BackendHttp::bearer(who.idToken)).status;
        };
        QCOMPARE(patch(QStringLiteral("lastSenderUid"), Typed::str(m_cliente.uid), m_cliente), 200);
        QCOMPARE(patch(QStringLiteral("lastSenderUid"), Typed::str(m_cliente.uid), m_terzo), 403);
        QCOMPARE(patch(QStringLiteral("lastSenderUid"), Typed::str(m_commercialista.uid), m_cliente), 403);
        QCOMPARE(patch(QStringLiteral("members"), Typed::array({Typed::str(m_terzo.uid)}), m_cliente), 403);
        QCOMPARE(m_http->send("POST", m_http->docs(QStringLiteral("brivana_dm?documentId=nuova")),
                              Json::write(ValueMap{{"fields", ValueMap{{"members", Typed::array({Typed::str(m_terzo.uid)})}}}}),
                              BackendHttp::bearer(m_terzo.idToken)).status,
                 403);
    }

    void removalClosesTheLinkOnBothSides()
    {
        const HttpResult estraneo = m_http->call(QStringLiteral("rimuoviCommercialista"),
                                                 ValueMap{{"clienteUid", m_cliente.uid}}, m_terzo.idToken);
        QCOMPARE(estraneo.errorStatus(), QStringLiteral("NOT_FOUND"));
        const HttpResult r = m_http->call(QStringLiteral("rimuoviCommercialista"),
                                          ValueMap{{"clienteUid", m_cliente.uid}}, m_commercialista.idToken);
        QCOMPARE(r.json().value(u"result").toMap().value(u"rimosso").toBool(), true);
        const ValueMap cliente = campi(QStringLiteral("users/") + m_cliente.uid, m_cliente);
        QVERIFY(!cliente.contains(u"commercialistaUid"));
        QVERIFY(Json::write(cliente.value(u"commercialistiPassati")).contains(m_dmId.toUtf8()));
        QCOMPARE(leggiMessaggi(m_commercialista).status, 403);
        QCOMPARE(leggiMessaggi(m_cliente).status, 200);
        QCOMPARE(m_http->call(QStringLiteral("rimuoviCommercialista"), ValueMap(), m_cliente.idToken).errorStatus(),
                 QStringLiteral("NOT_FOUND"));
    }

    void anExpiredCodeIsRefused()
    {
        qputenv("BRIVANA_INVITO_DURATA_SECONDI", "0");
        LocalBackendProcess breve;
        const QUrl base = breve.start();
        qunsetenv("BRIVANA_INVITO_DURATA_SECONDI");
        QVERIFY2(!base.isEmpty(), qPrintable(breve.errorText()));
        BackendHttp http(base);
        const TestUser a = http.newUser();
        const TestUser b = http.newUser();
        const QString token = http.call(QStringLiteral("mintBrivanaInvite"),
                                        ValueMap{{"inviteeName", "X"}, {"inviteeEmail", "x@example.com"}}, a.idToken)
                                  .json().value(u"result").toMap().value(u"token").toString();
        QVERIFY(!token.isEmpty());
        QCOMPARE(http.call(QStringLiteral("claimBrivanaInvite"), ValueMap{{"token", token}}, b.idToken).errorStatus(),
                 QStringLiteral("DEADLINE_EXCEEDED"));
    }

    void askFiscoSaysItIsTheSandbox()
    {
        const HttpResult r = m_http->call(QStringLiteral("askFisco"),
                                          ValueMap{{"domanda", "Posso dedurre il telefono?"},
                                                   {"contesto", ValueMap{{"regime", "forfettario"}}},
                                                   {"storico", ValueList()}},
                                          m_cliente.idToken);
        const QString risposta = r.json().value(u"result").toMap().value(u"risposta").toString();
        QVERIFY2(risposta.contains(u"sandbox locale"), qPrintable(risposta));
        QVERIFY(risposta.contains(u"Posso dedurre il telefono?"));
        QVERIFY(risposta.contains(u"regime: forfettario"));
        const HttpResult guasto = m_http->call(QStringLiteral("askFisco"),
                                               ValueMap{{"domanda", "x"}, {"contesto", ValueMap{{"sandboxErrore", "unavailable"}}}},
                                               m_cliente.idToken);
        QCOMPARE(guasto.errorStatus(), QStringLiteral("UNAVAILABLE"));
    }
};

QTEST_GUILESS_MAIN(TestLocalBackendCommercialista)
#include "test_localbackend_commercialista.moc"
