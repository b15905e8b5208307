// Two real accounts link through an invitation and chat; a third one is kept
// out; notifications, the assistant and the partner offers over the local backend.
#include "support/service_test.h"

#include "backend/rest_exceptions.h"
#include "services/accesso/auth_service.h"
#include "services/assistente/assistente_service.h"
#include "services/commercialista/collegamento_commercialista.h"
#include "services/commercialista/dm_service.h"
#include "services/commercialista/invite_service.h"
#include "services/notifiche/notifiche_service.h"
#include "services/partner/partner_service.h"

#include <QTest>

namespace {

// Shared by registra and entra, so an account made by the one can be entered again by the other
// from its email alone.
const QString kPassword = QStringLiteral("segreta-1");

// The email is what entra needs to sign in again; the uid is kept so that checks can still name
// this account while another one is signed in.
struct Account
{
    QString email;
    QString uid;
};

// Registering also signs the new account in, which is why the uid can be read right after the
// wait. The caller then acts as this account until the next registra or entra, so the order of
// these calls decides whose rights each step of a test runs with.
Account registra(const QString& email, const QString& nome)
{
    TestWait::waitFor(AuthService::instance().registerAccount(email, kPassword, nome));
    return Account{email, uidCorrente()};
}

// Switches the session to an account made earlier, without an explicit sign-out first.
void entra(const Account& a)
{
    TestWait::waitFor(AuthService::instance().signIn(a.email, kPassword));
}

// Reads the signed-in account's own user document once and derives the link state from it; a
// document that is absent counts as an empty map. The result is a snapshot, so it has to be read
// again after a claim, a removal or a change of account.
CollegamentoCommercialista collegamento()
{
    return CollegamentoCommercialista::da(leggiDoc(QStringLiteral("users/") + uidCorrente()).value_or(ValueMap()));
}

// For tasks that must fail with an InviteException: it runs the task and gives back the message
// held by that failure. The value is taken without a check, so a task that may succeed does not
// belong here.
QString messaggioDi(QCoro::Task<ClaimResult> task)
{
    return failureOf<InviteException>(std::move(task)).value().messaggio();
}

// What the notices list and the unread count have given.
struct StatoNotifiche
{
    // The first two fields count deliveries, not notices, which lets a test tell one reload from
    // several. The -1 in conto cannot be mistaken for a delivered count of zero.
    int valoriLista = 0;
    int valoriConto = 0;
    int conto = -1;
};
// Holds the streams together with the counters for as long as a test needs them. The callbacks own
// their own reference to stato, so the counters stay valid however long a callback lives.
struct Liste
{
    QString percorso;
    std::shared_ptr<StatoNotifiche> stato;
    std::shared_ptr<LiveStream<QList<NotificaItem>>> lista;
    std::shared_ptr<LiveStream<int>> conto;
};

} // namespace

// Each test builds its accounts through the real services, and the proxy in the fixture sits on
// the requests: it counts them, shows their bodies and can answer in the backend's place. The
// services are singletons, so the signed-in account and anything they cache is state shared by the
// steps of a test.
class TestCommercialistaServices : public QObject
{
    Q_OBJECT
    BackendFixture f;
    // Not reset by init, so it goes on growing across tests and data rows and an address is not
    // used twice in a run.
    int m_n = 0;

    QString email(const char* chi)
    {
        return QStringLiteral("%1.%2@example.com").arg(QLatin1StringView(chi)).arg(++m_n);
    }

    // The notices list and the unread count of a new account with `quante` unread notices and one read.
    void listeNotifiche(int quante, Liste& l)
    {
        registra(email("tutte"), QStringLiteral("N"));
        l.percorso = QStringLiteral("users/") + uidCorrente() + QStringLiteral("/notifiche");
        // The seeds go in as one list, quante unread plus one read. In the row above the commit
        // limit the list itself is longer than one commit may be.
        QList<RestWrite> semi;
        for (int i = 0; i < quante; ++i)
            semi.append(
                RestWrite{l.percorso + QStringLiteral("/n%1").arg(i),
                          ValueMap{{"titolo", QStringLiteral("Avviso %1").arg(i)},
                                   {"letta", false},
                                   {"createdAt", RestTimestamp::fromMsecsSinceEpoch(1'700'000'000'000LL + i * 1000)}}});
        // A notice already read, which the unread count must leave out: with 30 unread the count
        // is 30, although 31 documents exist.
        semi.append(RestWrite{l.percorso + QStringLiteral("/letta"), ValueMap{{"letta", true}}});
        TestWait::waitFor(fiscalDb().commit(semi));
        l.stato = std::make_shared<StatoNotifiche>();
        l.lista = NotificheService::instance().watch();
        l.conto = NotificheService::instance().countNonLette();
        // The callbacks capture this copy of the pointer rather than the reference l, which
        // belongs to the caller.
        auto stato = l.stato;
        l.lista->onValue(nullptr, [stato](const QList<NotificaItem>&) { ++stato->valoriLista; });
        l.conto->onValue(nullptr, [stato](int n) {
            ++stato->valoriConto;
            stato->conto = n;
        });
        // Both first loads must have arrived before a test changes anything, or a late first value
        // would pass for a reload. A failed check here returns from this helper alone, so callers
        // have to test currentTestFailed themselves.
        QTRY_VERIFY_WITH_TIMEOUT(stato->valoriLista == 1 && stato->valoriConto == 1, 20000);
        QCOMPARE(stato->conto, quante);
        // Lets the traffic of the set-up finish, so that it does not slip into the requests a test
        // counts afterwards.
        QVERIFY(f.proxy->waitIdle());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(f.start()); }
    // Qt Test runs this before each test function and before each data row, so a row does not
    // start from the documents of the one before.
    void init() { f.reset(); }

    void estraiToken_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("token");
        QTest::newRow("bare code with spaces") << "  abc123  "
                                               << "abc123";
        QTest::newRow("link") << "https://h/x/abc"
                              << "abc";
        QTest::newRow("link with query and fragment") << "https://h/x/abc/?q#f"
                                                      << "abc";
        QTest::newRow("only slashes") << "///"
                                      << "///";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void estraiToken()
    {
        QFETCH(QString, testo);
        QFETCH(QString, token);
        QCOMPARE(InviteService::estraiToken(testo), token);
    }

    // The steps build on one another and on who is signed in: the client mints, the accountant
    // claims and writes, the client reads, a third account is refused, and then the client ends
    // the link. Moving a registra or entra changes the account under which the following calls
    // run.
    void clientAndAccountantLinkChatAndPart()
    {
        const Account cliente = registra(email("cliente"), QStringLiteral("Marta Bianchi"));
        const InviteResult invito = TestWait::waitFor(
            InviteService::instance().mintInvite(QStringLiteral("rossi@example.com"), QStringLiteral("Studio Rossi"),
                                                 {}));
        // The link carries the bare token at its end, so a claim can be given either of the two.
        QVERIFY(invito.universalLink.endsWith(invito.token));
        // Claiming one's own code.
        QCOMPARE(messaggioDi(InviteService::instance().claimInvite(invito.token)),
                 QStringLiteral("Questo invito l'hai generato tu: deve accettarlo il tuo commercialista, non tu."));

        // From here the accountant is signed in, and an unknown code can be told apart from one's
        // own.
        const Account commercialista = registra(email("commercialista"), QStringLiteral("Luca Rossi"));
        QCOMPARE(messaggioDi(InviteService::instance().claimInvite(QStringLiteral("inesistente"))),
                 QStringLiteral("Codice invito inesistente. Controlla di averlo copiato tutto."));
        // The link is passed with a slash, a query and a fragment added, as a shared link may
        // arrive; the claim must still find the token in it.
        const ClaimResult r = TestWait::waitFor(
            InviteService::instance().claimInvite(invito.universalLink + QStringLiteral("/?utm=x#fine")));
        // The partner is the other side as seen by the claimer, hence the client's uid and name.
        QCOMPARE(r.partnerUid, cliente.uid);
        QCOMPARE(r.partnerName, QStringLiteral("Marta Bianchi"));
        CollegamentoCommercialista lato = collegamento();
        QCOMPARE(lato.vista, CollegamentoCommercialista::Vista::ChatCommercialista);
        QCOMPARE(lato.dmId, r.dmId);

        TestWait::waitFor(DmService::instance().sendMessage(r.dmId, QStringLiteral("  Buongiorno Marta  ")));
        // A blank text must send nothing. Were it stored, the preview below would no longer be the
        // first message and the client would find two messages instead of one.
        TestWait::waitFor(DmService::instance().sendMessage(r.dmId, QStringLiteral("   ")));
        const ValueMap chat = leggiDoc(QStringLiteral("brivana_dm/") + r.dmId).value();
        QCOMPARE(chat.value(u"lastMessagePreview").toString(), QStringLiteral("Buongiorno Marta"));
        QCOMPARE(chat.value(u"lastSenderUid").toString(), commercialista.uid);

        entra(cliente);
        lato = collegamento();
        QCOMPARE(lato.vista, CollegamentoCommercialista::Vista::ChatCliente);
        // Each side sees the other's name: the accountant got Marta's from the claim, and the
        // client reads Luca's from her own user document.
        QCOMPARE(lato.partnerNome, QStringLiteral("Luca Rossi"));
        auto stream = DmService::instance().watchMessages(r.dmId);
        QList<DmMessage> messaggi = primoValore(*stream);
        QCOMPARE(messaggi.size(), 1);
        QCOMPARE(messaggi.first().senderUid, commercialista.uid);
        QCOMPARE(messaggi.first().text, QStringLiteral("Buongiorno Marta"));
        TestWait::waitFor(DmService::instance().markAllAsRead(r.dmId));
        const QString percorso = QStringLiteral("brivana_dm/") + r.dmId + QStringLiteral("/messages/") +
                                 messaggi.first().id;
        // The sender is in readBy from the start and the reader is added after it; the comparison
        // depends on that order.
        QCOMPARE(leggiDoc(percorso)->value(u"readBy").toList(), (ValueList{commercialista.uid, cliente.uid}));
        // Marked already: nothing more is written.
        const int scritture = f.proxy->count(":commit");
        // Guards the comparison below: if the pattern matched no request at all, it would hold as
        // 0 equal to 0 and prove nothing.
        QVERIFY(scritture > 0);
        TestWait::waitFor(DmService::instance().markAllAsRead(r.dmId));
        QCOMPARE(f.proxy->count(":commit"), scritture);
        // The second message of the chat, and the reason why the archive is expected to hold two
        // further down.
        TestWait::waitFor(DmService::instance().sendMessage(r.dmId, QStringLiteral("Ciao Luca")));

        // A used code, for a third account too; and the chat is closed to it.
        registra(email("terzo"), QStringLiteral("Terzo"));
        QCOMPARE(messaggioDi(InviteService::instance().claimInvite(invito.token)),
                 QStringLiteral("Invito già utilizzato: qualcuno l'ha accettato prima di te."));
        // This query goes straight to the database, past DmService, because the service does not
        // show the refusal: the stream opened next gives the same account an empty list instead of
        // an error.
        QCOMPARE(failureOf<RestFirestoreException>(
                     fiscalDb().query(QStringLiteral("brivana_dm/") + r.dmId + QStringLiteral("/messages")))
                     ->status(),
                 403);
        auto chiusa = DmService::instance().watchMessages(r.dmId);
        QVERIFY(primoValore(*chiusa).isEmpty());

        // The client parts; the chat moves to the archive.
        entra(cliente);
        // A client passes no uid, whereas an accountant names the client to remove.
        QVERIFY(TestWait::waitFor(InviteService::instance().rimuoviCommercialista(std::nullopt)));
        lato = collegamento();
        QCOMPARE(lato.vista, CollegamentoCommercialista::Vista::Invito);
        QCOMPARE(lato.archivio.size(), 1);
        QCOMPARE(lato.archivio.first().dmId, r.dmId);
        QCOMPARE(lato.archivio.first().uid, commercialista.uid);
        // The client can still read both messages after parting, through the dmId kept in the
        // archive. The accountant, checked at the end, gets an empty list for the same chat.
        QCOMPARE(primoValore(*DmService::instance().watchMessages(r.dmId)).size(), 2);
        // With the link gone, a second removal is an error with its own message, not a silent
        // success.
        QCOMPARE(failureOf<InviteException>(InviteService::instance().rimuoviCommercialista(std::nullopt))
                     .value()
                     .messaggio(),
                 QStringLiteral("Nessun abbinamento da rimuovere."));
        entra(commercialista);
        QCOMPARE(collegamento().vista, CollegamentoCommercialista::Vista::Invito);
        QVERIFY(primoValore(*DmService::instance().watchMessages(r.dmId)).isEmpty());
    }

    void theAccountantRemovesAClient()
    {
        const Account cliente = registra(email("cliente"), QStringLiteral("Anna"));
        const InviteResult invito = TestWait::waitFor(
            InviteService::instance().mintInvite(QStringLiteral("s@example.com"), QStringLiteral("Studio"),
                                                 QStringLiteral("333")));
        const Account commercialista = registra(email("commercialista"), QStringLiteral("Studio"));
        TestWait::waitFor(InviteService::instance().claimInvite(invito.token));
        // Taken before the call, so that the check below measures the difference and shows that
        // one removal makes exactly one request.
        const int prima = f.proxy->count("rimuoviCommercialista");
        // The spaces before the uid must not keep the removal from finding the client.
        QVERIFY(TestWait::waitFor(InviteService::instance().rimuoviCommercialista(QStringLiteral("  ") + cliente.uid)));
        QVERIFY(f.proxy->last("rimuoviCommercialista").body.contains(cliente.uid.toUtf8()));
        QCOMPARE(f.proxy->count("rimuoviCommercialista"), prima + 1);
        QCOMPARE(collegamento().vista, CollegamentoCommercialista::Vista::Invito);
        entra(cliente);
        // The chat is archived on the client's side too when it is the accountant who parts.
        QCOMPARE(collegamento().archivio.size(), 1);
        Q_UNUSED(commercialista);
    }

    // The call itself goes through, but the scripted result is empty and confirms nothing. The
    // service must answer false then, or the user would be told that a link is gone while it may
    // still stand.
    void aRemovalNotConfirmedIsNotASuccess()
    {
        registra(email("solo"), QStringLiteral("Solo"));
        f.proxy->script("POST", "rimuoviCommercialista", risultato(ValueMap{}));
        QVERIFY(!TestWait::waitFor(InviteService::instance().rimuoviCommercialista(std::nullopt)));
    }

    // The same code can mean different things for the two operations: deadline-exceeded is an
    // expired invitation when accepting, but a slow connection when removing. The detail D appears
    // just in the general texts, which also take the empty code and, for acceptance,
    // permission-denied.
    void failureMessages_data()
    {
        QTest::addColumn<QString>("codice");
        QTest::addColumn<QString>("accettazione");
        QTest::addColumn<QString>("rimozione");
        QTest::newRow("expired") << "deadline-exceeded"
                                 << "Invito scaduto. Chiedi al tuo cliente di generarne uno nuovo."
                                 << "Connessione assente o troppo lenta. Riprova tra un momento.";
        QTest::newRow("session") << "unauthenticated"
                                 << "Sessione scaduta. Esci, rientra e riprova."
                                 << "Sessione scaduta. Esci, rientra e riprova.";
        QTest::newRow("denied") << "permission-denied"
                                << "Accettazione non riuscita. Riprova tra un momento. Dettaglio: D"
                                << "Non risulti collegato a questo commercialista.";
        QTest::newRow("other") << ""
                               << "Accettazione non riuscita. Riprova tra un momento. Dettaglio: D"
                               << "Rimozione non riuscita: il collegamento è ancora attivo. Riprova tra un momento. "
                                  "Dettaglio: D";
    }
    void failureMessages()
    {
        QFETCH(QString, codice);
        QFETCH(QString, accettazione);
        QFETCH(QString, rimozione);
        QCOMPARE(InviteService::messaggioAccettazione(codice, QStringLiteral("D")), accettazione);
        QCOMPARE(InviteService::messaggioRimozione(codice, QStringLiteral("D")), rimozione);
    }

    // Of three stored messages two must come back, so one bad document does not cost the user the
    // rest of the chat.
    void aMalformedMessageIsSkipped()
    {
        const Account cliente = registra(email("cliente"), QStringLiteral("C"));
        const InviteResult invito = TestWait::waitFor(
            InviteService::instance().mintInvite(QStringLiteral("s@example.com"), QStringLiteral("S"), {}));
        registra(email("commercialista"), QStringLiteral("S"));
        const ClaimResult r = TestWait::waitFor(InviteService::instance().claimInvite(invito.token));
        const QString messaggi = QStringLiteral("brivana_dm/") + r.dmId + QStringLiteral("/messages");
        TestWait::waitFor(DmService::instance().sendMessage(r.dmId, QStringLiteral("primo")));
        // Here senderName is a number and createdAt is absent; this is the document that must not
        // appear in the list.
        scriviDoc(messaggi + QStringLiteral("/storto"),
                  ValueMap{{"senderUid", uidCorrente()}, {"senderName", 5}, {"text", "storto"}});
        // Lacking a text is no reason to drop a message: it is kept with an empty one. Its time is
        // the epoch, so it is expected after "primo", which means the list runs from newest to
        // oldest.
        scriviDoc(messaggi + QStringLiteral("/vuoto"),
                  ValueMap{{"senderUid", uidCorrente()}, {"createdAt", RestTimestamp::fromMsecsSinceEpoch(0)}});
        const QList<DmMessage> letti = primoValore(*DmService::instance().watchMessages(r.dmId));
        QCOMPARE(letti.size(), 2);
        QCOMPARE(letti.first().text, QStringLiteral("primo"));
        QCOMPARE(letti.last().text, QString());
        Q_UNUSED(cliente);
    }

    void notificationsCountAndMarks()
    {
        // No account has been registered in this test yet: both streams still give a first value,
        // zero and an empty list, and the count of requests below shows that they do so without
        // asking the backend.
        QCOMPARE(primoValore(*NotificheService::instance().countNonLette()), 0);
        QVERIFY(primoValore(*NotificheService::instance().watch()).isEmpty());
        QCOMPARE(f.proxy->count("notifiche"), 0);
        registra(email("notifiche"), QStringLiteral("N"));
        const QString base = QStringLiteral("users/") + uidCorrente() + QStringLiteral("/notifiche/");
        // 150 notices exceed the 100 the list gives. The number is padded to three digits, so 7
        // becomes n007, and the times lie one second apart, which makes n149 the newest.
        for (int i = 0; i < 150; ++i)
            scriviDoc(base + QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')),
                      ValueMap{{"titolo", QStringLiteral("Avviso %1").arg(i)},
                               {"letta", false},
                               {"createdAt", RestTimestamp::fromMsecsSinceEpoch(1'700'000'000'000LL + i * 1000)}});
        // The text "true" is not the boolean false, so this document does not raise the unread
        // count, which stays at 150.
        scriviDoc(base + QStringLiteral("testo"), ValueMap{{"letta", "true"}});
        QCOMPARE(primoValore(*NotificheService::instance().countNonLette()), 150);
        const QList<NotificaItem> lista = primoValore(*NotificheService::instance().watch());
        // The list stops at 100 while the count does not, so the count cannot be worked out from
        // the loaded list.
        QCOMPARE(lista.size(), 100);
        QCOMPARE(lista.first().titolo, QStringLiteral("Avviso 149"));
        TestWait::waitFor(NotificheService::instance().segnaLetta(QStringLiteral("n149")));
        QCOMPARE(primoValore(*NotificheService::instance().countNonLette()), 149);
        TestWait::waitFor(NotificheService::instance().segnaTutteLette());
        QCOMPARE(primoValore(*NotificheService::instance().countNonLette()), 0);
        // The oldest notice lies outside the 100 listed, which shows that marking reaches beyond
        // what the list has loaded.
        QVERIFY(leggiDoc(base + QStringLiteral("n000"))->value(u"letta").toBool());
    }

    // All marked in one commit (one per backend limit's worth), and each list loads once again for it.
    void markAllReadIsOneCommitAndOneReload_data()
    {
        QTest::addColumn<int>("quante");
        QTest::newRow("120") << 120;
        // The cast gives the row the exact type of its column, which Qt Test requires.
        QTest::newRow("above one commit's limit") << int(RestFirestore::kMaxCommitWrites) + 20;
    }
    void markAllReadIsOneCommitAndOneReload()
    {
        QFETCH(int, quante);
        Liste liste;
        listeNotifiche(quante, liste);
        if (QTest::currentTestFailed())
            return;
        // Drops the requests of the set-up, whose own commits would otherwise be counted below.
        f.proxy->requests.clear();
        TestWait::waitFor(NotificheService::instance().segnaTutteLette());
        QVERIFY(f.proxy->waitIdle());
        // Division rounded up: 120 notices fit in one commit if the limit is at least 120. With
        // the limit plus 20, the sum is twice the limit plus 19, which gives 2 for a limit above
        // 19. The notice already read is not in the reckoning.
        QCOMPARE(f.proxy->count(":commit"),
                 (quante + RestFirestore::kMaxCommitWrites - 1) / RestFirestore::kMaxCommitWrites);
        // A PATCH would mean that a notice was written on its own instead of within the commit.
        for (const RecordingProxy::Request& r : f.proxy->requests)
            QVERIFY2(r.method != "PATCH", r.target.constData());
        // Two deliveries are the first load and a single reload, also when the marking took more
        // than one commit.
        QCOMPARE(liste.stato->valoriLista, 2);
        QCOMPARE(liste.stato->valoriConto, 2);
        QCOMPARE(liste.stato->conto, 0);
        const QList<ValueMap> tutte = TestWait::waitFor(fiscalDb().query(liste.percorso));
        // The extra one is the notice that was seeded as read.
        QCOMPARE(tutte.size(), quante + 1);
        for (const ValueMap& n : tutte)
            QVERIFY2(n.value(u"letta").toBool(), qPrintable(n.value(u"id").toString()));
    }

    // A commit is all or nothing: a refused one marks none, and the lists have nothing to load again.
    void refusedMarkAllReadMarksNone()
    {
        Liste liste;
        listeNotifiche(30, liste);
        if (QTest::currentTestFailed())
            return;
        // The proxy answers in the backend's place, so the refusal does not depend on the access
        // rules and the documents stay as they were seeded.
        f.proxy->script(
            "POST", ":commit",
            {403,
             R"({"error":{"code":403,"message":"Missing or insufficient permissions.","status":"PERMISSION_DENIED"}})"});
        const auto failure = failureOf<RestFirestoreException>(NotificheService::instance().segnaTutteLette());
        QVERIFY(failure);
        QCOMPARE(failure->status(), 403);
        // Without this wait a reload still under way would be missed, and the counters would look
        // unchanged too early.
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(liste.stato->valoriLista, 1);
        QCOMPARE(liste.stato->valoriConto, 1);
        QCOMPARE(TestWait::waitFor(fiscalDb().query(liste.percorso, {{"letta", "==", false}})).size(), 30);
    }

    // Values count just when they have the right type: the text "true" does not make a notice read
    // and a date given as text is no time. The epoch is a valid time, not a missing one, and an
    // absent title becomes "Notifica".
    void notificaFromMap_data()
    {
        QTest::addColumn<ValueMap>("campi");
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<bool>("letta");
        QTest::addColumn<bool>("conOra");
        QTest::newRow("empty") << ValueMap() << "Notifica" << false << false;
        QTest::newRow("text true") << ValueMap{{"titolo", "T"}, {"letta", "true"}} << "T" << false << false;
        QTest::newRow("read, timed") << ValueMap{{"letta", true}, {"createdAt", RestTimestamp::fromMsecsSinceEpoch(0)}}
                                     << "Notifica" << true << true;
        QTest::newRow("time as text") << ValueMap{{"createdAt", "2026-01-01"}} << "Notifica" << false << false;
    }
    void notificaFromMap()
    {
        QFETCH(ValueMap, campi);
        QFETCH(QString, titolo);
        QFETCH(bool, letta);
        QFETCH(bool, conOra);
        const NotificaItem n = NotificaItem::fromMap(QStringLiteral("x"), campi);
        QCOMPARE(n.titolo, titolo);
        QCOMPARE(n.letta, letta);
        QCOMPARE(n.createdAt.has_value(), conOra);
    }

    // 99 is the last number shown as it is; from there on the label stays short, as 100 shows.
    void badgeLabel()
    {
        QCOMPARE(NotificheService::etichettaConteggio(99), QStringLiteral("99"));
        QCOMPARE(NotificheService::etichettaConteggio(100), QStringLiteral("99+"));
    }

    // The test writes no notice itself: the one the client finds comes from the claim made by the
    // accountant.
    void theBackendNotifiesAnIssuedLink()
    {
        const Account cliente = registra(email("cliente"), QStringLiteral("C"));
        const InviteResult invito = TestWait::waitFor(
            InviteService::instance().mintInvite(QStringLiteral("s@example.com"), QStringLiteral("S"), {}));
        registra(email("commercialista"), QStringLiteral("S"));
        TestWait::waitFor(InviteService::instance().claimInvite(invito.token));
        entra(cliente);
        const QList<NotificaItem> lista = primoValore(*NotificheService::instance().watch());
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista.first().tipo, QStringLiteral("commercialista_collegato"));
        QVERIFY(!lista.first().letta);
    }

    void assistantAnswers()
    {
        registra(email("assistente"), QStringLiteral("A"));
        // In each turn of the history the flag tells the speaker: false is sent as "assistente"
        // and true as "utente".
        const QString risposta = TestWait::waitFor(
            AssistenteService::instance().chiedi(ValueMap{{"regime", "forfettario"}}, QStringLiteral("Quando pago?"),
                                                 QList<TurnoStorico>{{false, QStringLiteral("Ciao!")},
                                                                     {true, QStringLiteral("Quando pago?")}}));
        QVERIFY(risposta.startsWith(u"Risposta della sandbox locale"));
        const QByteArray inviato = f.proxy->last("askFisco").body;
        // Compares the raw body, so it fixes the key names, the order of the turns and the order
        // of the keys within a turn.
        QVERIFY(inviato.contains("\"storico\":[{\"ruolo\":\"assistente\",\"testo\":\"Ciao!\"},{\"ruolo\":\"utente\""));

        // The sandboxErrore field in the context makes the local function fail with the code it
        // names, and that code must reach the caller unchanged.
        QVERIFY(failureOf<RestFunctionsException>(
                    AssistenteService::instance().chiedi(ValueMap{{"sandboxErrore", "unavailable"}},
                                                         QStringLiteral("x"), {}))
                    ->code() == QStringLiteral("unavailable"));

        // A null answer is replaced by a fixed text, so the caller has something to show; an
        // answer with blanks around it, tried next, is trimmed.
        f.proxy->script("POST", "askFisco", risultato(ValueMap{{"risposta", Value()}}), 1);
        QCOMPARE(TestWait::waitFor(AssistenteService::instance().chiedi({}, QStringLiteral("x"), {})),
                 AssistenteService::kSenzaRisposta);
        f.proxy->script("POST", "askFisco", risultato(ValueMap{{"risposta", "  a capo \n"}}), 1);
        QCOMPARE(TestWait::waitFor(AssistenteService::instance().chiedi({}, QStringLiteral("x"), {})),
                 QStringLiteral("a capo"));
    }

    // The two services share the format but not the fallback: without a usable entry the accounts
    // show three preset offers and the investments none. An entry is unusable without a url or
    // with ordine as text. Switching the document off is different: it empties both, presets
    // included.
    void partnerOffers_data()
    {
        QTest::addColumn<QByteArray>("conti");
        QTest::addColumn<QStringList>("nomiConti");
        QTest::addColumn<QStringList>("nomiInvestimenti");
        const QStringList predefiniti{"Finom", "Qonto", "Axerve"};
        QTest::newRow("missing") << QByteArray() << predefiniti << QStringList();
        QTest::newRow("switched off") << QByteArray("{\"attivo\":{\"booleanValue\":false}}") << QStringList()
                                      << QStringList();
        QTest::newRow("no url anywhere")
            << QByteArray(
                   "{\"partner\":{\"arrayValue\":{\"values\":[{\"mapValue\":{\"fields\":{\"nome\":{\"stringValue\":\"X\"}}}}]}}}")
            << predefiniti << QStringList();
        // Ordine is cut to a whole number before sorting, so 2.9 becomes 2 and ties with A; the
        // tie keeps the document's order and gives Z, B, A. Compared as fractions, A would come
        // before B.
        const QByteArray ordinati =
            "{\"partner\":{\"arrayValue\":{\"values\":["
            "{\"mapValue\":{\"fields\":{\"nome\":{\"stringValue\":\"B\"},\"url\":{\"stringValue\":\"https://b\"},\"ordine\":{\"doubleValue\":2.9}}}},"
            "{\"mapValue\":{\"fields\":{\"nome\":{\"stringValue\":\"A\"},\"url\":{\"stringValue\":\"https://a\"},\"ordine\":{\"integerValue\":\"2\"}}}},"
            "{\"mapValue\":{\"fields\":{\"nome\":{\"stringValue\":\"Z\"},\"url\":{\"stringValue\":\"https://z\"},\"ordine\":{\"integerValue\":\"1\"}}}}]}}}";
        QTest::newRow("ordine as whole numbers")
            << ordinati << QStringList{"Z", "B", "A"} << QStringList{"Z", "B", "A"};
        QTest::newRow("ordine as text")
            << QByteArray(
                   "{\"partner\":{\"arrayValue\":{\"values\":[{\"mapValue\":{\"fields\":{\"nome\":{\"stringValue\":\"X\"},"
                   "\"url\":{\"stringValue\":\"https://x\"},\"ordine\":{\"stringValue\":\"1\"}}}}]}}}")
            << predefiniti << QStringList();
    }
    void partnerOffers()
    {
        QFETCH(QByteArray, conti);
        QFETCH(QStringList, nomiConti);
        QFETCH(QStringList, nomiInvestimenti);
        registra(email("partner"), QStringLiteral("P"));
        // Both documents get the same content, so a difference between the two results comes from
        // the services. An empty byte array in the row stands for a document that does not exist
        // and is answered with 404.
        for (const char* doc : {"partner_conti", "partner_investimenti"}) {
            const QByteArray body = conti.isEmpty()
                                        ? QByteArray(
                                              "{\"error\":{\"code\":404,\"status\":\"NOT_FOUND\",\"message\":\"x\"}}")
                                        : "{\"name\":\"x\",\"fields\":" + conti + "}";
            f.proxy->script("GET", QByteArray("app_config/") + doc,
                            RecordingProxy::Reply{conti.isEmpty() ? 404 : 200, body});
        }
        // Both services remember what they have read and outlive a data row; without this, a row
        // would be given the offers of the row before it.
        PartnerContiService::instance().dimentica();
        PartnerService::instance().dimentica();
        QStringList nomi;
        for (const PartnerConto& p : TestWait::waitFor(PartnerContiService::instance().leggi()))
            nomi << p.nome;
        QCOMPARE(nomi, nomiConti);
        nomi.clear();
        for (const PartnerInvestimento& p : TestWait::waitFor(PartnerService::instance().leggi()))
            nomi << p.nome;
        QCOMPARE(nomi, nomiInvestimenti);
        // Read once per run.
        const int letture = f.proxy->count("app_config/partner_conti");
        TestWait::waitFor(PartnerContiService::instance().leggi());
        QCOMPARE(f.proxy->count("app_config/partner_conti"), letture);
    }
};

// The services need an event loop but no display, which a core application provides. The moc
// include that follows is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCommercialistaServices)
#include "test_commercialista_services.moc"
