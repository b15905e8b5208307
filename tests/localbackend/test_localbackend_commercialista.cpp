/*
 * Drives a running backend over HTTP through the life of a client's link with an accountant:
 * invitation, claim, chat, removal and account deletion, then a sandbox question service. The
 * tests form a sequence on shared accounts: claiming stores the chat id, the first accepted
 * message stores its path, and later slots use both until the link is removed. Tests that would
 * disturb that state make accounts of their own. Some also open the backend's SQLite file
 * directly, to plant rows or to check what is really stored.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"
#include "localbackend/database.h"
#include "localbackend/functions/archivio_fatture_sandbox.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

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
    // Stays outside the link between the other two, and so serves as the stranger in the
    // permission checks.
    TestUser m_terzo;
    // Set by claimingLinksBothUsersAndOpensTheChat() and read by the message helpers at the time
    // of each call. aDeletedAccountLeavesNothingInUse() points it at another chat, so tests about
    // the first chat must come before that one.
    QString m_dmId;
    // Path of the first accepted message, relative to the documents root. Empty until
    // onlyMembersWriteMessagesAsThemselves() has run.
    QString m_messaggio;

    // Returns only the code and does not check the status, so a refused call shows up later, in
    // the caller's check on the text or in the claim.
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

    // Hands back the whole reply, as callers look for either the chat id or the error status in
    // it.
    HttpResult claim(const QString& token, const TestUser& who)
    {
        return m_http->call(QStringLiteral("claimBrivanaInvite"), ValueMap{{"token", token}}, who.idToken);
    }

    // The fields come back in their typed wire form, so callers still have to unwrap a stringValue
    // or mapValue from each.
    ValueMap campi(const QString& path, const TestUser& who)
    {
        return m_http->getDoc(path, who.idToken).json().value(u"fields").toMap();
    }

    QString messaggi() const { return QStringLiteral("brivana_dm/") + m_dmId + QStringLiteral("/messages"); }

    // The signed-in account, the stated sender and the read marks are separate arguments, so that
    // a test can let one account write in another's name.
    HttpResult aggiungi(const TestUser& who, const QString& sender, const ValueList& readBy)
    {
        const ValueMap body{{"fields", ValueMap{{"senderUid", Typed::str(sender)},
                                                {"text", Typed::str("Ciao")},
                                                {"readBy", Typed::array(readBy)}}}};
        return m_http->json("POST", m_http->docs(messaggi()), body, who.idToken);
    }

    // The mask names readBy alone, so the list given replaces the stored one entirely and the
    // sender and text stay as they are. A caller must therefore pass the old marks along with the
    // new one.
    HttpResult segnaLetto(const TestUser& who, const ValueList& readBy)
    {
        return m_http->send("PATCH", m_http->docs(m_messaggio + QStringLiteral("?updateMask.fieldPaths=readBy")),
                            Json::write(ValueMap{{"fields", ValueMap{{"readBy", Typed::array(readBy)}}}}),
                            BackendHttp::bearer(who.idToken));
    }

    int notifiche(const TestUser& who)
    {
        const HttpResult q = m_http->send("POST", m_http->docs(QStringLiteral("users/%1:runQuery").arg(who.uid)),
                                          "{\"structuredQuery\":{\"from\":[{\"collectionId\":\"notifiche\"}]}}",
                                          BackendHttp::bearer(who.idToken));
        int n = 0;
        // Only entries holding a document are counted. A query reply may carry an entry with
        // nothing but a read time, so the length of the array could give 1 for an empty
        // collection.
        for (const Value& v : q.jsonArray())
            n += v.toMap().contains(u"document") ? 1 : 0;
        return n;
    }

    // A live link of two new accounts: {client, accountant, chat id}.
    std::tuple<TestUser, TestUser, QString> nuovoCollegamento()
    {
        const TestUser cliente = m_http->newUser();
        const TestUser commercialista = m_http->newUser();
        const HttpResult r = claim(mint(cliente), commercialista);
        // The status is not checked here, because QCOMPARE leaves with a bare return and does not
        // fit a function that returns a value. Callers can test the chat id for being empty.
        return {cliente, commercialista, r.json().value(u"result").toMap().value(u"dmId").toString()};
    }

    // Queries the messages below the chat document. An account without access is expected to get a
    // 403, not an empty list.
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
        // An empty code is answered just like an unknown one, not as a separate kind of error.
        QCOMPARE(claim(QString(), m_commercialista).errorStatus(), QStringLiteral("NOT_FOUND"));
        const QString token = mint(m_cliente);
        QVERIFY(token.size() >= 24);
        // The code is valid and unused; it is refused because the account claiming it is the one
        // that made it. Hence a different status from the unknown codes above.
        QCOMPARE(claim(token, m_cliente).errorStatus(), QStringLiteral("FAILED_PRECONDITION"));
    }

    void claimingLinksBothUsersAndOpensTheChat()
    {
        const QString token = mint(m_cliente);
        // A second invitation must differ from the first and must not cancel it: the older code is
        // the one claimed next.
        QVERIFY(mint(m_cliente) != token);
        const HttpResult r = claim(token, m_commercialista);
        QCOMPARE(r.status, 200);
        const ValueMap result = r.json().value(u"result").toMap();
        // The partner is seen from the side of the caller, so the accountant who claims is given
        // the client's uid.
        QCOMPARE(result.value(u"partnerUid").toString(), m_cliente.uid);
        // Kept for the tests that follow, which all work on this chat until its link is removed.
        m_dmId = result.value(u"dmId").toString();
        QVERIFY(!m_dmId.isEmpty());

        // The link is stored on both sides in different shapes. The client holds one accountant in
        // two plain fields, while the accountant holds a map of clients keyed by uid, each entry
        // with its own chat id.
        const ValueMap cliente = campi(QStringLiteral("users/") + m_cliente.uid, m_cliente);
        QCOMPARE(cliente.value(u"dmIdCommercialista").toMap().value(u"stringValue").toString(), m_dmId);
        QCOMPARE(cliente.value(u"commercialistaUid").toMap().value(u"stringValue").toString(), m_commercialista.uid);
        const ValueMap commercialista = campi(QStringLiteral("users/") + m_commercialista.uid, m_commercialista);
        // Every map level in the wire form adds a mapValue and a fields step, so the way to the
        // entry is clienti, mapValue, fields, the client's uid, mapValue, fields.
        const ValueMap voce = commercialista.value(u"clienti")
                                  .toMap()
                                  .value(u"mapValue")
                                  .toMap()
                                  .value(u"fields")
                                  .toMap()
                                  .value(m_cliente.uid)
                                  .toMap()
                                  .value(u"mapValue")
                                  .toMap()
                                  .value(u"fields")
                                  .toMap();
        QCOMPARE(voce.value(u"dmId").toMap().value(u"stringValue").toString(), m_dmId);

        // A used code stays used, for the third account too.
        QCOMPARE(claim(token, m_terzo).errorStatus(), QStringLiteral("ALREADY_EXISTS"));
        // Claiming is not repeatable even for the account that succeeded: a second try is an error
        // and does not return the existing chat again.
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
        // The stranger is honest about the sender and the read mark, so membership alone is what
        // refuses this one.
        QCOMPARE(aggiungi(m_terzo, m_terzo.uid, {Typed::str(m_terzo.uid)}).status, 403);
        // Now a member writes, but names the other member as the sender.
        QCOMPARE(aggiungi(m_cliente, m_commercialista.uid, {}).status, 403);
        // The sender is right, but the message would start out marked as read by someone who has
        // not read it.
        QCOMPARE(aggiungi(m_cliente, m_cliente.uid, {Typed::str(m_commercialista.uid)}).status, 403);
        const HttpResult ok = aggiungi(m_cliente, m_cliente.uid, {Typed::str(m_cliente.uid)});
        QCOMPARE(ok.status, 200);
        // The reply names the document by its full resource name. Taking all that follows
        // "/documents/" turns ".../documents/brivana_dm/D/messages/M" into
        // "brivana_dm/D/messages/M", the form docs() and getDoc() are given elsewhere.
        m_messaggio = ok.json().value(u"name").toString().section(QStringLiteral("/documents/"), 1);
        QVERIFY(m_messaggio.startsWith(messaggi()));
    }

    void onlyMembersReadTheChat()
    {
        QCOMPARE(leggiMessaggi(m_commercialista).status, 200);
        QVERIFY(leggiMessaggi(m_commercialista).body.contains("Ciao"));
        // The stranger is tried on three ways in: the query over the messages, the single message
        // by its path, and the chat document itself.
        QCOMPARE(leggiMessaggi(m_terzo).status, 403);
        QCOMPARE(m_http->getDoc(m_messaggio, m_terzo.idToken).status, 403);
        QCOMPARE(m_http->getDoc(QStringLiteral("brivana_dm/") + m_dmId, m_terzo.idToken).status, 403);
        QCOMPARE(m_http->getDoc(QStringLiteral("brivana_dm/") + m_dmId, m_commercialista.idToken).status, 200);
    }

    // The message starts with the client as its only reader. An update may add the caller's own
    // uid and nothing else, and may not drop a mark already there.
    void readMarksGainOnlyTheReader()
    {
        const Value cliente = Typed::str(m_cliente.uid);
        const Value commercialista = Typed::str(m_commercialista.uid);
        const Value terzo = Typed::str(m_terzo.uid);
        QCOMPARE(segnaLetto(m_commercialista, {cliente, terzo}).status, 403);
        // The accountant adds itself but leaves the client out, which would erase the client's
        // mark.
        QCOMPARE(segnaLetto(m_commercialista, {commercialista}).status, 403);
        QCOMPARE(segnaLetto(m_terzo, {cliente, terzo}).status, 403);
        // The one accepted change: the old list in full plus the caller. It has to come before the
        // next check, which tries to take this very mark away.
        QCOMPARE(segnaLetto(m_commercialista, {cliente, commercialista}).status, 200);
        QCOMPARE(segnaLetto(m_cliente, {cliente}).status, 403);
        // Even the sender cannot delete a message once it is written.
        QCOMPARE(m_http->deleteDoc(m_messaggio, m_cliente.idToken).status, 403);
    }

    void theChatDocumentTakesOnlyTheLastMessageFields()
    {
        const QString chat = m_http->docs(QStringLiteral("brivana_dm/") + m_dmId);
        // The field goes into both the mask and the body, so each call tries to change that field
        // alone and gives back just the HTTP status.
        auto patch = [&](const QString& field, const Value& v, const TestUser& who) {
            return m_http
                ->send("PATCH", chat + QStringLiteral("?updateMask.fieldPaths=") + field,
                       Json::write(ValueMap{{"fields", ValueMap{{field, v}}}}), BackendHttp::bearer(who.idToken))
                .status;
        };
        QCOMPARE(patch(QStringLiteral("lastSenderUid"), Typed::str(m_cliente.uid), m_cliente), 200);
        QCOMPARE(patch(QStringLiteral("lastSenderUid"), Typed::str(m_cliente.uid), m_terzo), 403);
        // The same field was accepted two lines up with the caller's own uid. A member may not put
        // the other member's there.
        QCOMPARE(patch(QStringLiteral("lastSenderUid"), Typed::str(m_commercialista.uid), m_cliente), 403);
        QCOMPARE(patch(QStringLiteral("members"), Typed::array({Typed::str(m_terzo.uid)}), m_cliente), 403);
        // A chat cannot be created by writing the document directly, not even by an account that
        // lists only itself as a member.
        QCOMPARE(m_http
                     ->send("POST", m_http->docs(QStringLiteral("brivana_dm?documentId=nuova")),
                            Json::write(
                                ValueMap{{"fields", ValueMap{{"members", Typed::array({Typed::str(m_terzo.uid)})}}}}),
                            BackendHttp::bearer(m_terzo.idToken))
                     .status,
                 403);
    }

    void removalClosesTheLinkOnBothSides()
    {
        // A stranger is told that no link was found, not that access is denied, so the answer does
        // not reveal whether this client has an accountant.
        const HttpResult estraneo = m_http->call(QStringLiteral("rimuoviCommercialista"),
                                                 ValueMap{{"clienteUid", m_cliente.uid}}, m_terzo.idToken);
        QCOMPARE(estraneo.errorStatus(), QStringLiteral("NOT_FOUND"));
        // The accountant has to say which client is meant, as it may have several. A client calls
        // the same function with no arguments.
        const HttpResult r = m_http->call(QStringLiteral("rimuoviCommercialista"),
                                          ValueMap{{"clienteUid", m_cliente.uid}}, m_commercialista.idToken);
        QCOMPARE(r.json().value(u"result").toMap().value(u"rimosso").toBool(), true);
        const ValueMap cliente = campi(QStringLiteral("users/") + m_cliente.uid, m_cliente);
        QVERIFY(!cliente.contains(u"commercialistaUid"));
        // The chat id moves from the current link to the client's list of past accountants. The
        // search runs over the serialized field, so it does not depend on how that list is laid
        // out.
        QVERIFY(Json::write(cliente.value(u"commercialistiPassati")).contains(m_dmId.toUtf8()));
        // From here on access is one-sided: the accountant loses the chat while the client may
        // still read it.
        QCOMPARE(leggiMessaggi(m_commercialista).status, 403);
        QCOMPARE(leggiMessaggi(m_cliente).status, 200);
        // The link is already gone, so closing it a second time, now from the client's side, finds
        // nothing.
        QCOMPARE(m_http->call(QStringLiteral("rimuoviCommercialista"), ValueMap(), m_cliente.idToken).errorStatus(),
                 QStringLiteral("NOT_FOUND"));
    }

    void theArchivedChatTakesNoNewWrites()
    {
        // After removalClosesTheLinkOnBothSides: the client still reads the chat, nobody writes into it.
        QCOMPARE(leggiMessaggi(m_cliente).status, 200);
        // These writes have the right sender and read mark and differ from the accepted ones only
        // in that the link has ended.
        QCOMPARE(aggiungi(m_cliente, m_cliente.uid, {Typed::str(m_cliente.uid)}).status, 403);
        QCOMPARE(aggiungi(m_commercialista, m_commercialista.uid, {Typed::str(m_commercialista.uid)}).status, 403);
        const QString chat = m_http->docs(QStringLiteral("brivana_dm/") + m_dmId);
        // The chat document is closed as well, so a last message preview cannot be changed by the
        // client who may still read it.
        QCOMPARE(m_http
                     ->send("PATCH", chat + QStringLiteral("?updateMask.fieldPaths=lastMessagePreview"),
                            Json::write(ValueMap{{"fields", ValueMap{{"lastMessagePreview", Typed::str("ancora")}}}}),
                            BackendHttp::bearer(m_cliente.idToken))
                     .status,
                 403);
    }

    void aLinkWrittenIntoOnesOwnDocumentIsNotTrusted_data()
    {
        QTest::addColumn<QString>("caso");
        // The revoked accountant points its own document at the old chat and its client.
        QTest::newRow("revoked accountant") << "revocato";
        // A stranger who knows a live chat's id and its accountant.
        QTest::newRow("live chat id") << "estraneo";
        // A stranger who names a third account as its accountant.
        QTest::newRow("third account") << "terzo";
    }
    void aLinkWrittenIntoOnesOwnDocumentIsNotTrusted()
    {
        QFETCH(QString, caso);
        // Every case makes a fresh live link. The "revocato" case uses the old chat instead, and
        // needs removalClosesTheLinkOnBothSides() to have ended it already.
        const auto [cliente, commercialista, dmId] = nuovoCollegamento();
        QVERIFY(!dmId.isEmpty());
        TestUser chiamante = m_http->newUser();
        const TestUser vittima = m_http->newUser();
        QString chat = dmId;
        TestUser membro = cliente;
        ValueMap falsi;
        // The roles are turned round here: the former accountant poses as the client and names its
        // real former client as its accountant, together with the id of their old chat.
        if (caso == u"revocato") {
            chiamante = m_commercialista;
            chat = m_dmId;
            membro = m_cliente;
            falsi = {{"commercialistaUid", Typed::str(m_cliente.uid)}, {"dmIdCommercialista", Typed::str(m_dmId)}};
        } else if (caso == u"estraneo") {
            falsi = {{"commercialistaUid", Typed::str(commercialista.uid)}, {"dmIdCommercialista", Typed::str(dmId)}};
        } else {
            // The chat id is real, but the accountant named with it is an account that has nothing
            // to do with that chat.
            falsi = {{"commercialistaUid", Typed::str(vittima.uid)}, {"dmIdCommercialista", Typed::str(dmId)}};
        }
        // The write is accepted, since the account is editing its own user document. That is why
        // the removal call cannot take these two fields as proof of a link and has to find it
        // confirmed elsewhere.
        QCOMPARE(m_http->patchDoc(QStringLiteral("users/") + chiamante.uid, falsi, chiamante.idToken).status, 200);
        // Counted before the call, because accounts that were really linked already hold
        // notifications. Comparing with zero afterwards would fail even when nothing new was sent.
        const int noteMembro = notifiche(membro);
        const int noteCommercialista = notifiche(commercialista);

        // Without a clienteUid the caller acts as a client closing its own link, which is the
        // route on which the forged fields would count.
        const HttpResult r = m_http->call(QStringLiteral("rimuoviCommercialista"), ValueMap(), chiamante.idToken);
        QCOMPARE(r.errorStatus(), QStringLiteral("NOT_FOUND"));

        // The chat keeps its members and the other accounts are not touched.
        QCOMPARE(m_http->getDoc(QStringLiteral("brivana_dm/") + chat, chiamante.idToken).status, 403);
        // The real member can still read, so the refused call has not altered who belongs to the
        // chat. In the "revocato" case this is the reading right the client kept after the
        // removal.
        QCOMPARE(m_http->getDoc(QStringLiteral("brivana_dm/") + chat, membro.idToken).status, 200);
        if (caso != u"revocato")
            QCOMPARE(m_http->getDoc(QStringLiteral("brivana_dm/") + dmId, commercialista.idToken).status, 200);
        // A new account has no user document until something writes one. The 404 shows that being
        // named in the forged fields did not create one for the third account.
        QCOMPARE(m_http->getDoc(QStringLiteral("users/") + vittima.uid, vittima.idToken).status, 404);
        QCOMPARE(notifiche(vittima), 0);
        QCOMPARE(notifiche(membro), noteMembro);
        QCOMPARE(notifiche(commercialista), noteCommercialista);
        // The live link still closes for its own client.
        if (caso != u"revocato")
            QCOMPARE(m_http->getDoc(QStringLiteral("users/") + cliente.uid, cliente.idToken)
                         .json()
                         .value(u"fields")
                         .toMap()
                         .value(u"dmIdCommercialista")
                         .toMap()
                         .value(u"stringValue")
                         .toString(),
                     dmId);
    }

    void aLiveLinkIsClosedOnlyByItsOwnAccounts()
    {
        const auto [cliente, commercialista, dmId] = nuovoCollegamento();
        const TestUser estraneo = m_http->newUser();
        // Knowing the uid of a client with a live link is not enough to close it; the caller must
        // be a party to it.
        QCOMPARE(m_http
                     ->call(QStringLiteral("rimuoviCommercialista"), ValueMap{{"clienteUid", cliente.uid}},
                            estraneo.idToken)
                     .errorStatus(),
                 QStringLiteral("NOT_FOUND"));
        QCOMPARE(m_http->call(QStringLiteral("rimuoviCommercialista"), ValueMap(), cliente.idToken)
                     .json()
                     .value(u"result")
                     .toMap()
                     .value(u"rimosso")
                     .toBool(),
                 true);
        // This time the client closed the link, and the accountant loses the chat just as when it
        // closes the link itself.
        QCOMPARE(m_http->getDoc(QStringLiteral("brivana_dm/") + dmId, commercialista.idToken).status, 403);
        // The client's entry must also go from the accountant's map, otherwise the accountant
        // would go on listing a client whose chat it can no longer open.
        QVERIFY(!campi(QStringLiteral("users/") + commercialista.uid, commercialista)
                     .value(u"clienti")
                     .toMap()
                     .value(u"mapValue")
                     .toMap()
                     .value(u"fields")
                     .toMap()
                     .contains(cliente.uid));
        // Closed is closed: the client may invite again.
        QVERIFY(!mint(cliente).isEmpty());
    }

    void invitationCodesAreKeptOnlyAsDigests()
    {
        const TestUser a = m_http->newUser();
        const QString token = mint(a);
        QVERIFY(!token.isEmpty());
        // The pattern also matches the side files SQLite keeps next to the database, such as a
        // write-ahead log, where a row just written may still be found when the main file does not
        // have it yet.
        for (const QString& name :
             QDir(m_backend.dataDir()).entryList({QStringLiteral("backend.sqlite*")}, QDir::Files)) {
            QFile f(QDir(m_backend.dataDir()).filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Searches the raw bytes of each file, so the code would be found in whatever table or
            // index it had been stored.
            QVERIFY2(!f.readAll().contains(token.toLatin1()), qPrintable(name));
        }
        // The code must still work when claimed. Without this check, a backend that stored nothing
        // at all would pass the search above.
        QCOMPARE(claim(token, m_http->newUser()).status, 200);
    }

    void anExpiredCodeIsRefused()
    {
        // The variable is set only around the start of a second backend, whose invitations then
        // last zero seconds. The shared backend is already running and keeps its own duration.
        qputenv("BRIVANA_INVITO_DURATA_SECONDI", "0");
        LocalBackendProcess breve;
        const QUrl base = breve.start();
        // Removed before the check below, which leaves the function on failure and would otherwise
        // let the variable reach processes started later.
        qunsetenv("BRIVANA_INVITO_DURATA_SECONDI");
        QVERIFY2(!base.isEmpty(), qPrintable(breve.errorText()));
        // Both accounts are made on the second backend, where the code is also minted and claimed.
        // The shared accounts belong to the other process.
        BackendHttp http(base);
        const TestUser a = http.newUser();
        const TestUser b = http.newUser();
        const QString token = http.call(QStringLiteral("mintBrivanaInvite"),
                                        ValueMap{{"inviteeName", "X"}, {"inviteeEmail", "x@example.com"}}, a.idToken)
                                  .json()
                                  .value(u"result")
                                  .toMap()
                                  .value(u"token")
                                  .toString();
        QVERIFY(!token.isEmpty());
        // An expired code has its own status, apart from NOT_FOUND for an unknown code and
        // ALREADY_EXISTS for a used one.
        QCOMPARE(http.call(QStringLiteral("claimBrivanaInvite"), ValueMap{{"token", token}}, b.idToken).errorStatus(),
                 QStringLiteral("DEADLINE_EXCEEDED"));
    }

    // A deleted account takes its link with it: the chat is emptied and closed
    // to the other side, its invitations are void, and its files go.
    void aDeletedAccountLeavesNothingInUse_data()
    {
        // The same checks run with either side leaving, since each side stores the link in a
        // different shape.
        QTest::addColumn<bool>("clienteEliminato");
        QTest::newRow("the client deletes the account") << true;
        QTest::newRow("the accountant deletes the account") << false;
    }
    void aDeletedAccountLeavesNothingInUse()
    {
        QFETCH(bool, clienteEliminato);
        const TestUser cliente = m_http->newUser();
        const TestUser commercialista = m_http->newUser();
        const TestUser altro = m_http->newUser();
        // A second invitation by the client that nobody claims. It is still open when the account
        // is deleted, and is tried again at the end.
        const QString avanzo = mint(cliente);
        const HttpResult link = claim(mint(cliente), commercialista);
        QCOMPARE(link.status, 200);
        // Points the chat helpers at this new chat, so aggiungi() and leggiMessaggi() below work
        // on it and no longer on the first one.
        m_dmId = link.json().value(u"result").toMap().value(u"dmId").toString();
        QCOMPARE(aggiungi(cliente, cliente.uid, {Typed::str(cliente.uid)}).status, 200);
        QCOMPARE(aggiungi(commercialista, commercialista.uid, {Typed::str(commercialista.uid)}).status, 200);
        const TestUser& eliminato = clienteEliminato ? cliente : commercialista;
        const TestUser& resta = clienteEliminato ? commercialista : cliente;

        // The files of the one who goes: an upload, a PDF sent for signing, an invoice file of the exchange.
        const QString oggetto = QStringLiteral("users/%1/documenti/contratto.pdf").arg(eliminato.uid);
        const QString bucket = QStringLiteral("/v0/b/demo-brivana.appspot.com/o");
        BackendHttp::Headers h = BackendHttp::bearer(eliminato.idToken, "application/pdf");
        // The object name is percent-encoded so that its slashes become %2F and the whole path
        // stays a single query value.
        QCOMPARE(m_http
                     ->send("POST",
                            bucket + QStringLiteral("?uploadType=media&name=") + QUrl::toPercentEncoding(oggetto),
                            "%PDF-1.4 contratto", h)
                     .status,
                 200);
        // Stores the document whose id, p1, the signing request below refers to.
        QCOMPARE(m_http
                     ->patchDoc(QStringLiteral("users/%1/documenti/p1").arg(eliminato.uid),
                                {{"numero", Typed::str(QStringLiteral("1"))}}, eliminato.idToken)
                     .status,
                 200);
        const HttpResult firma = m_http->call(QStringLiteral("richiediFirmaDocumento"),
                                              ValueMap{{"documentoId", "p1"},
                                                       {"livello", "semplice"},
                                                       {"titolo", "PREVENTIVO"},
                                                       {"pdfBase64",
                                                        QString::fromLatin1(QByteArray("%PDF-1.4 firma").toBase64())},
                                                       {"email", "firmatario@example.com"},
                                                       {"nome", "Mario Bianchi"}},
                                              eliminato.idToken);
        QCOMPARE(firma.status, 200);
        const QUrl pagina(firma.json().value(u"result").toMap().value(u"link").toString());
        // The signing page is served from the sandbox address, not from the base address used for
        // the other calls. Only the path of the returned link is used with it.
        BackendHttp pagine(m_backend.sandboxUrl());
        // The page must be there before the deletion, or the 404 expected at the end would prove
        // nothing.
        QCOMPARE(pagine.send("GET", pagina.path()).status, 200);
        const QString dati = QDir(m_backend.dataDir()).filePath(QStringLiteral("backend.sqlite"));
        {
            // Puts the invoice file straight into the backend's own database file, without a
            // request. The block closes this second connection before the test goes on.
            Database db(dati);
            ArchivioFattureSandbox(db).salva(eliminato.uid,
                                             OriginaleSandbox{QStringLiteral("sdi-") + eliminato.uid,
                                                              QStringLiteral("IT1_00001.xml"),
                                                              QStringLiteral("application/xml"),
                                                              "<FatturaElettronica/>"},
                                             1);
        }
        // A table name cannot be bound as a parameter, so it is joined into the SQL text; pass
        // only fixed names from this test. The uid is bound. The result is -1 if the query gives
        // no row, which matches none of the counts expected below.
        const auto righe = [&dati](const char* tabella, const QString& uid) {
            Database db(dati);
            const QByteArray sql = QByteArray("SELECT COUNT(*) FROM ") + tabella + " WHERE uid = ?";
            Statement st = db.prepare(sql.constData());
            st.bind(1, uid);
            return st.step() ? st.integer(0) : -1;
        };
        // Both tables must hold a row first, so that the zeros after the deletion show a removal.
        QCOMPARE(righe("firma_richieste", eliminato.uid), 1);
        QCOMPARE(righe("sdi_sandbox_invoices", eliminato.uid), 1);

        QCOMPARE(m_http->call(QStringLiteral("deleteMyAccount"), ValueMap(), eliminato.idToken).status, 200);

        // The one who stays neither reads nor writes the chat, and their own document points at it no more.
        QCOMPARE(leggiMessaggi(resta).status, 403);
        // Unlike an ordinary removal, after which the client may still read the old chat, deleting
        // an account shuts it for whichever side remains.
        QCOMPARE(m_http->getDoc(QStringLiteral("brivana_dm/") + m_dmId, resta.idToken).status, 403);
        QCOMPARE(aggiungi(resta, resta.uid, {Typed::str(resta.uid)}).status, 403);
        // The whole user document is serialized and searched, so a leftover chat id or uid is
        // found in any field, the list of past accountants included.
        const QByteArray restante = Json::write(campi(QStringLiteral("users/") + resta.uid, resta));
        QVERIFY2(!restante.contains(m_dmId.toUtf8()), restante.constData());
        QVERIFY(!restante.contains(eliminato.uid.toUtf8()));
        {
            Database db(dati);
            Statement st = db.prepare("SELECT COUNT(*) FROM documents WHERE path >= ? AND path < ?");
            // The upper bound adds '0', the character right after '/' in ASCII. For a chat D the
            // range from "brivana_dm/D" up to "brivana_dm/D0" takes in the chat document and also
            // "brivana_dm/D/messages/M", so one count covers both.
            st.bind(1, QStringLiteral("brivana_dm/") + m_dmId).bind(2, QStringLiteral("brivana_dm/") + m_dmId + u'0');
            QVERIFY(st.step());
            QCOMPARE(st.integer(0), 0);
        }
        // The leftover invitation is void, and claiming it makes no user document again.
        if (clienteEliminato) {
            // The answer is the one for an unknown code. This is checked only when the client
            // leaves, because the client is the one who made the spare invitation.
            const HttpResult r = claim(avanzo, altro);
            QCOMPARE(r.errorStatus(), QStringLiteral("NOT_FOUND"));
            Database db(dati);
            Statement st = db.prepare("SELECT COUNT(*) FROM documents WHERE path = ?");
            // Claiming writes link fields into the inviter's user document, so a code that still
            // worked could bring the deleted client's document back.
            st.bind(1, QStringLiteral("users/") + cliente.uid);
            QVERIFY(st.step());
            QCOMPARE(st.integer(0), 0);
        }
        // The files are gone, and the signing page with them.
        QCOMPARE(pagine.send("GET", pagina.path()).status, 404);
        // Counts the same two tables as before the deletion, where each held one row for this uid.
        QCOMPARE(righe("firma_richieste", eliminato.uid), 0);
        QCOMPARE(righe("sdi_sandbox_invoices", eliminato.uid), 0);
        {
            Database db(dati);
            Statement st = db.prepare("SELECT COUNT(*) FROM objects WHERE name LIKE ?");
            // The pattern covers every stored object below the account's own folder, the contract
            // uploaded above among them.
            st.bind(1, QStringLiteral("users/") + eliminato.uid + QStringLiteral("/%"));
            QVERIFY(st.step());
            QCOMPARE(st.integer(0), 0);
        }
    }

    void askFiscoSaysItIsTheSandbox()
    {
        // The context mixes text, a fraction, a 64-bit integer and a flag, so that each kind has
        // to be turned into text for the answer. The shared client account can be used here
        // because the deletion tests worked on accounts of their own.
        const HttpResult r = m_http->call(QStringLiteral("askFisco"),
                                          ValueMap{{"domanda", "Posso dedurre il telefono?"},
                                                   {"contesto", ValueMap{{"regime", "forfettario"},
                                                                         {"coefficiente", 0.67},
                                                                         {"ricaviAnnoCorrente", qint64(72250)},
                                                                         {"haDipendenti", false}}},
                                                   {"storico", ValueList()}},
                                          m_cliente.idToken);
        const QString risposta = r.json().value(u"result").toMap().value(u"risposta").toString();
        // The answer must say that it comes from the local sandbox, and it repeats the question
        // and the context, which is what lets the checks below look for exact text.
        QVERIFY2(risposta.contains(u"sandbox locale"), qPrintable(risposta));
        QVERIFY(risposta.contains(u"Posso dedurre il telefono?"));
        QVERIFY(risposta.contains(u"regime: forfettario"));
        // Numbers and flags print their values, never an empty one.
        QVERIFY2(risposta.contains(u"coefficiente: 0.67"), qPrintable(risposta));
        QVERIFY2(risposta.contains(u"ricaviAnnoCorrente: 72250"), qPrintable(risposta));
        QVERIFY2(risposta.contains(u"haDipendenti: false"), qPrintable(risposta));
        // Catches a value of any other kind that came out empty: it would leave a colon followed
        // directly by a comma.
        QVERIFY2(!risposta.contains(u": ,"), qPrintable(risposta));
        // A sandboxErrore entry in the context makes the sandbox fail with the error it names, so
        // "unavailable" comes back as the status UNAVAILABLE and a caller's error handling can be
        // tried out.
        const HttpResult guasto = m_http->call(QStringLiteral("askFisco"),
                                               ValueMap{{"domanda", "x"},
                                                        {"contesto", ValueMap{{"sandboxErrore", "unavailable"}}}},
                                               m_cliente.idToken);
        QCOMPARE(guasto.errorStatus(), QStringLiteral("UNAVAILABLE"));
    }
};

QTEST_GUILESS_MAIN(TestLocalBackendCommercialista)
#include "test_localbackend_commercialista.moc"
