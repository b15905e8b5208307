// Two real accounts link, chat and part through the accountant area; the
// assistant, the notifications and the partner cards, all clicked for real.
#include "support/screens_fixture.h"
#include "support/service_test.h"

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "screens/assistente/assistente_screen.h"
#include "screens/bilancio/bilancio_screen.h"
#include "screens/commercialista/bolla_messaggio.h"
#include "screens/commercialista/chat_con_revoca.h"
#include "screens/commercialista/commercialista_chat_screen.h"
#include "screens/commercialista/commercialista_screen.h"
#include "screens/commercialista/compositore.h"
#include "screens/commercialista/invita_commercialista.h"
#include "screens/notifiche/notifiche_bell.h"
#include "screens/notifiche/notifiche_screen.h"
#include "screens/assistente/dialogo_consenso_ai.h"
#include "screens/partner/conti_incassi_card.h"
#include "screens/partner/dove_mettere_card.h"
#include "services/assistente/ai_consent_service.h"
#include "services/accesso/auth_service.h"
#include "services/commercialista/dm_service.h"
#include "services/commercialista/invite_service.h"
#include "services/partner/partner_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_chip.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_page.h"
#include "widgets/bv_tappable.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// One password for every account, so entra can sign back into an account that registra made by its
// address alone.
const QString kPassword = QStringLiteral("segreta-1");

// Blocks until the registration is done. The tests rely on the new account being the signed-in one
// afterwards: whatever follows, by clicks or through a service, acts as the account registered
// last.
void registra(const QString& email, const QString& nome)
{
    TestWait::waitFor(AuthService::instance().registerAccount(email, kPassword, nome));
}

// Goes back to an account created earlier by registra. The services are process-wide instances
// with one current user, so the two sides of a chat take turns, and a screen for the other side is
// built after this call.
void entra(const QString& email)
{
    TestWait::waitFor(AuthService::instance().signIn(email, kPassword));
}

// First visible T anywhere below root, or null. A widget counts as visible only when its ancestors
// are shown too, but one merely covered by a page still counts. Callers poll it inside
// QTRY_VERIFY, where null just means not there yet.
template <typename T> T* trova(const QWidget* root)
{
    const QList<T*> tutti = root->findChildren<T*>();
    for (T* w : tutti) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

// Whether `w` is shown whole inside the visible part of `area`.
bool inVista(const QScrollArea* area, const QWidget* w)
{
    // Maps the widget into viewport coordinates, so w must be a descendant of the viewport. In a
    // viewport 400 high, a bubble 60 high at y 360 ends at 420 and fails; one taller than the
    // viewport can never pass.
    const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    return area->viewport()->rect().contains(r);
}

// A page pushed over the window as the profile screen pushes its entries.
void apriComePagina(QWidget* finestra, const QString& titolo, QWidget* schermo)
{
    // The empty widget is only an anchor inside the window for openBvPage to start from. The
    // window must already have a layout, as it is used without a check.
    auto* base = new QWidget;
    finestra->layout()->addWidget(base);
    openBvPage(base, titolo, schermo);
}

// Replaces the whole text of the field and sends Return to it, so only the key press goes through
// the input handling. It waits for nothing: callers poll for the outcome, or look at once to catch
// the sending state.
void scriviEInvia(Compositore* c, const QString& testo)
{
    c->campo()->setFocus();
    c->setTesto(testo);
    QTest::keyClick(c->campo(), Qt::Key_Return);
}

} // namespace

// Drives the accountant area, the assistant, the notifications and the partner cards in one shared
// window against the fixture's backend. A test registers an account, shows a screen, clicks, then
// polls what the screen shows and what the recording proxy saw. Replies scripted on the proxy
// stand in for the backend's own and must be set before the action that triggers the request.
// Two-party tests switch the signed-in account between steps, so the order of registra, entra and
// the creation of screens decides who is acting.
class TestCommercialistaScreens : public QObject
{
    Q_OBJECT
    ScreensFixture fx;
    // Not cleared by init(), so addresses stay distinct across all the tests of a run.
    int m_n = 0;

    // Each call makes a new address, even for the same chi: the first call with "cliente" gives
    // cliente.s1, the next one cliente.s2. A test that signs in again later must keep the returned
    // string.
    QString email(const char* chi)
    {
        return QStringLiteral("%1.s%2@example.com").arg(QLatin1StringView(chi)).arg(++m_n);
    }
    QWidget* w() const { return fx.finestra(); }

    // The invitation minted on the client's panel, by clicks.
    QString generaInvito()
    {
        // The signed-in account must have no link yet, because a linked one gets the chat here
        // instead of the invitation panel.
        auto* area = new CommercialistaScreen;
        fx.mostra(area);
        InvitaCommercialista* panel = nullptr;
        // The QTRY macros leave with a bare return on failure, which does not compile in a
        // function returning QString, so each sits in its own void lambda. A failure is recorded
        // but leaves only the lambda, hence the null check that follows.
        [&] { QTRY_VERIFY((panel = trova<InvitaCommercialista>(w())) != nullptr); }();
        if (!panel)
            return {};
        TestUi::clic(panel->genera());
        // The first click comes with both fields empty on purpose: the panel must ask for the data
        // before it mints anything.
        [&] { QTRY_COMPARE(panel->erroreInvito(), QStringLiteral("Inserisci nome ed email del commercialista.")); }();
        TestUi::scrivi(panel->nome()->edit(), QStringLiteral("Studio Rossi"));
        TestUi::scrivi(panel->email()->edit(), QStringLiteral("rossi@example.com"));
        TestUi::clic(panel->genera());
        QLabel* codice = nullptr;
        [&] { QTRY_VERIFY((codice = w()->findChild<QLabel*>(QStringLiteral("codiceInvito"))) != nullptr); }();
        // An empty string tells the caller that no code appeared.
        return codice ? codice->text() : QString();
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip the test functions, with the fixture's own error text as
    // the reason.
    void initTestCase() { QVERIFY2(fx.start(), qPrintable(fx.error)); }
    void init()
    {
        fx.reset();
        // The window outlives each test and assistantPageShowsAnswersWhole resizes it, so the size
        // is put back before every test.
        w()->resize(ScreensFixture::kFinestra);
    }

    // The whole life of a link in one run: mint, claim, chat from both sides, cancel a removal
    // twice, confirm it, read the closed chat. The steps build on each other, and the token from
    // the first is used again in the last.
    void clientAndAccountantLinkChatAndPart()
    {
        const QString cliente = email("cliente");
        const QString commercialista = email("commercialista");
        registra(cliente, QStringLiteral("Marta Bianchi"));
        const QString token = generaInvito();
        QVERIFY(!token.isEmpty());
        // The code can show a turn before its button does.
        QPushButton* copia = nullptr;
        QTRY_VERIFY((copia = TestUi::pulsante(w(), QStringLiteral("COPIA CODICE"))) != nullptr);
        TestUi::clic(copia);
        // The clipboard must hold exactly the code shown on the label, with nothing added around
        // it.
        QCOMPARE(Platform::clipboard().text(), token);
        QVERIFY(TestUi::aspettaSnack(w(), QStringLiteral("Codice copiato: incollalo al commercialista.")));
        fx.screenshot(QStringLiteral("commercialista_invito"));

        // The accountant pastes the link form.
        registra(commercialista, QStringLiteral("Luca Rossi"));
        auto* area = new CommercialistaScreen;
        fx.mostra(area);
        InvitaCommercialista* panel = nullptr;
        QTRY_VERIFY((panel = trova<InvitaCommercialista>(w())) != nullptr);
        TestUi::clic(panel->accetta());
        // Compared without polling: an empty field is refused within the click itself, while the
        // unknown code below needs an answer first and is polled.
        QCOMPARE(panel->erroreAccettazione(),
                 QStringLiteral("Incolla il codice (o il link) che ti ha mandato il tuo cliente."));
        TestUi::scrivi(panel->codice()->edit(), QStringLiteral("non-esiste"));
        TestUi::clic(panel->accetta());
        QTRY_COMPARE(panel->erroreAccettazione(),
                     QStringLiteral("Codice invito inesistente. Controlla di averlo copiato tutto."));
        // The token sits between a path, a trailing slash, a query and a fragment. With token ABC
        // the field ends in invito/ABC/?q#f, and the claim works only if ABC alone is taken out of
        // it.
        TestUi::scrivi(panel->codice()->edit(),
                       QStringLiteral("https://brivana.app/invito/") + token + QStringLiteral("/?q#f"));
        TestUi::clic(panel->accetta());
        CommercialistaChatScreen* chat = nullptr;
        // A successful claim opens the chat as a page above the area, which is why it is searched
        // from the window and not from the area.
        QTRY_VERIFY((chat = trova<CommercialistaChatScreen>(w())) != nullptr);
        QVERIFY(TestUi::testo(w(), QStringLiteral("Inizia la conversazione con Marta Bianchi")));
        // The header names the client as the accountant's client.
        QCOMPARE(chat->findChild<BvLabel*>(QStringLiteral("ruoloPartner"))->text(), QStringLiteral("il tuo cliente"));
        // Under the chat's page the area drops the invitation form and holds the new client at once.
        QTRY_VERIFY(!area->findChild<InvitaCommercialista*>() && area->findChild<ChatConRevoca*>());
        QCOMPARE(area->findChild<ChatConRevoca*>()->rimuovi()->text(), QStringLiteral("Rimuovi il cliente"));
        scriviEInvia(chat->compositore(), QStringLiteral("Buongiorno Marta"));
        QTRY_COMPARE(chat->testiMostrati(), QStringList{QStringLiteral("Buongiorno Marta")});
        BvNavigator::pop(chat);
        // The page stack must be empty before the next screen is shown, or the old chat would
        // still lie over it.
        QTRY_VERIFY(BvNavigator::pages(w()).isEmpty());

        // With the one client, the area is that chat with the removal bar.
        auto* areaCommercialista = new CommercialistaScreen;
        fx.mostra(areaCommercialista);
        ChatConRevoca* revoca = nullptr;
        // Searched from the new area rather than from the window, so that a chat belonging to an
        // earlier area cannot match.
        QTRY_VERIFY((revoca = areaCommercialista->findChild<ChatConRevoca*>()) != nullptr);
        QCOMPARE(revoca->rimuovi()->text(), QStringLiteral("Rimuovi il cliente"));
        QCOMPARE(revoca->chat()->findChild<BvLabel*>(QStringLiteral("ruoloPartner"))->text(),
                 QStringLiteral("il tuo cliente"));
        QTRY_COMPARE(revoca->chat()->testiMostrati(), QStringList{QStringLiteral("Buongiorno Marta")});
        fx.screenshot(QStringLiteral("commercialista_lato_commercialista"));

        // The client sees the accountant's message and answers.
        entra(cliente);
        auto* areaCliente = new CommercialistaScreen;
        fx.mostra(areaCliente);
        QTRY_VERIFY((revoca = areaCliente->findChild<ChatConRevoca*>()) != nullptr);
        // The same widget names the other party from the side of the signed-in user: the
        // accountant removes the client, the client removes the accountant.
        QCOMPARE(revoca->rimuovi()->text(), QStringLiteral("Rimuovi il commercialista"));
        QCOMPARE(revoca->chat()->findChild<BvLabel*>(QStringLiteral("ruoloPartner"))->text(),
                 QStringLiteral("il tuo commercialista"));
        QTRY_COMPARE(revoca->chat()->testiMostrati(), QStringList{QStringLiteral("Buongiorno Marta")});
        // The only message so far came from the accountant, so on the client's side it must be a
        // partner bubble. The client's own bubble is looked for only after the answer below.
        QVERIFY(w()->findChild<QWidget*>(QStringLiteral("bollaPartner")));
        scriviEInvia(revoca->chat()->compositore(), QStringLiteral("Ciao Luca"));
        QTRY_COMPARE(revoca->chat()->testiMostrati().size(), 2);
        QVERIFY(w()->findChild<QWidget*>(QStringLiteral("bollaMia")));
        // Reads after each local write keep the one view.
        QCOMPARE(areaCliente->findChildren<ChatConRevoca*>().size(), 1);
        fx.screenshot(QStringLiteral("commercialista_lato_cliente"));

        // A cancelled confirmation keeps the link; a confirmed one ends it.
        TestUi::clic(revoca->rimuovi());
        BvDialog* dialogo = nullptr;
        QTRY_VERIFY((dialogo = TestUi::overlay<BvDialog>(w())) != nullptr);
        QCOMPARE(dialogo->title(), QStringLiteral("Rimuovere il commercialista?"));
        // Enter answers "Annulla": the destructive answer takes a click.
        QCOMPARE(dialogo->defaultButton(), TestUi::pulsante(dialogo, QStringLiteral("Annulla")));
        // The key goes to the dialog itself, so it is the default button that answers and not
        // whichever widget had the focus before.
        QTest::keyClick(dialogo, Qt::Key_Return);
        QTRY_VERIFY(TestUi::overlay<BvDialog>(w()) == nullptr);
        // The dialog is gone by now, so the answer has been handled; a count of 0 shows that it
        // sent no removal request.
        QCOMPARE(fx.backend.proxy->count("rimuoviCommercialista"), 0);
        TestUi::clic(revoca->rimuovi());
        QTRY_VERIFY((dialogo = TestUi::overlay<BvDialog>(w())) != nullptr);
        TestUi::clic(TestUi::pulsante(dialogo, QStringLiteral("Annulla")));
        QTRY_VERIFY(TestUi::overlay<BvDialog>(w()) == nullptr);
        QCOMPARE(fx.backend.proxy->count("rimuoviCommercialista"), 0);
        TestUi::clic(revoca->rimuovi());
        QTRY_VERIFY((dialogo = TestUi::overlay<BvDialog>(w())) != nullptr);
        // The destructive answer in the error red.
        QCOMPARE(TestUi::pulsante(dialogo, QStringLiteral("Rimuovi"))->palette().color(QPalette::ButtonText),
                 QColor(BvColors::red));
        fx.screenshot(QStringLiteral("commercialista_conferma_rimozione"));
        TestUi::clic(TestUi::pulsante(dialogo, QStringLiteral("Rimuovi")));
        QVERIFY(
            TestUi::aspettaSnack(w(), QStringLiteral("Collegamento rimosso. Puoi invitare un altro commercialista.")));
        // The same area instance must switch from the chat back to the invitation form, without
        // being rebuilt by the test.
        QTRY_VERIFY(areaCliente->findChild<InvitaCommercialista*>() != nullptr);
        // The client's request names no client. The accountant's does carry clienteUid, as
        // aRemovalTheBackendDoesNotConfirmIsNoSuccess checks for the other side.
        QVERIFY(!fx.backend.proxy->last("rimuoviCommercialista").body.contains("clienteUid"));
        BvTappable* archiviata = nullptr;
        QTRY_VERIFY((archiviata = w()->findChild<BvTappable*>(QStringLiteral("chatArchiviata"))) != nullptr);
        // The closed chat is there to read, with nothing to write into.
        TestUi::clic(archiviata);
        QTRY_COMPARE(BvNavigator::pages(w()).size(), 1);
        auto* chiusa = BvNavigator::pages(w()).first()->findChild<CommercialistaChatScreen*>();
        QVERIFY(chiusa);
        // Both messages, one from each side, survive the end of the link.
        QTRY_COMPARE(chiusa->testiMostrati().size(), 2);
        // A closed chat has no composer at all and compositore() returns null, so code that
        // handles chats of either state must check it before use.
        QVERIFY(!chiusa->compositore());
        QVERIFY(!chiusa->findChild<QPlainTextEdit*>());
        QVERIFY(TestUi::testo(chiusa, QStringLiteral("Collaborazione chiusa: non potete più scrivervi.")));
        fx.screenshot(QStringLiteral("commercialista_chat_chiusa"));
        BvNavigator::pop(chiusa);
        QTRY_VERIFY(BvNavigator::pages(w()).isEmpty());

        // A used code, now for a third account.
        registra(email("terzo"), QStringLiteral("Terzo"));
        auto* areaTerzo = new CommercialistaScreen;
        fx.mostra(areaTerzo);
        QTRY_VERIFY((panel = areaTerzo->findChild<InvitaCommercialista*>()) != nullptr);
        // This time the bare token, from an account with no link of its own. Removing the link did
        // not free the code: it stays used after its first claim.
        TestUi::scrivi(panel->codice()->edit(), token);
        TestUi::clic(panel->accetta());
        QTRY_COMPARE(panel->erroreAccettazione(),
                     QStringLiteral("Invito già utilizzato: qualcuno l'ha accettato prima di te."));
    }

    // The profile's entries open pages as tall as the window, not as their content.
    void profilePagesTakeTheWholeHeight_data()
    {
        // The row's title does double duty: it is the page title and it selects the screen to
        // build.
        QTest::addColumn<QString>("titolo");
        QTest::newRow("Commercialista") << QStringLiteral("Commercialista");
        QTest::newRow("Bilancio") << QStringLiteral("Bilancio");
    }
    void profilePagesTakeTheWholeHeight()
    {
        QFETCH(QString, titolo);
        registra(email("pagine"), QStringLiteral("P"));
        // Both branches are cast to QWidget because the conditional operator finds no common type
        // for two unrelated screen pointers.
        QWidget* schermo = titolo == u"Bilancio" ? static_cast<QWidget*>(new BilancioScreen)
                                                 : static_cast<QWidget*>(new CommercialistaScreen);
        apriComePagina(w(), titolo, schermo);
        QTRY_VERIFY(schermo->isVisible());
        // Measured only once the backend is quiet and the layouts have settled, since late data
        // can still change the height of the content.
        QVERIFY(fx.backend.proxy->waitIdle());
        TestUi::settleLayouts();
        // Maps the point just below the screen's last row into the window. A screen starting at y
        // 56 and 744 high gives 800, right for a window 800 high; one only as tall as its content
        // would end higher up.
        QCOMPARE(schermo->mapTo(w(), QPoint(0, schermo->height())).y(), w()->height());
        fx.screenshot(QStringLiteral("pagina_profilo_") + titolo);
    }

    // Opened from the profile as a page: the list takes the free height, opens on the
    // newest message and brings one's own new message into view.
    void theChatFillsItsPageFromTheNewestMessage()
    {
        const QString cliente = email("cliente");
        registra(cliente, QStringLiteral("Anna"));
        const QString token = generaInvito();
        registra(email("commercialista"), QStringLiteral("Studio"));
        // Claimed through the service, as the clicks are covered elsewhere. The accountant is
        // signed in here, so all 24 messages below are the partner's for the client who reads
        // them.
        const ClaimResult r = TestWait::waitFor(InviteService::instance().claimInvite(token));
        for (int i = 1; i <= 24; ++i) {
            // A minute passes on the backend's clock before each message, so every one has its own
            // time and "Messaggio 24" is clearly the newest.
            fx.backend.clock->advance(std::chrono::minutes(1));
            TestWait::waitFor(DmService::instance().sendMessage(r.dmId, QStringLiteral("Messaggio %1").arg(i)));
        }
        fx.backend.clock->advance(std::chrono::minutes(1));
        // Removes the area generaInvito left in the window before the user changes, so that the
        // area opened as a page is the only one the search below can find.
        delete w()->findChild<CommercialistaScreen*>();
        entra(cliente);
        apriComePagina(w(), QStringLiteral("Commercialista"), new CommercialistaScreen);
        ChatConRevoca* revoca = nullptr;
        QTRY_VERIFY((revoca = trova<ChatConRevoca>(w())) != nullptr);
        CommercialistaChatScreen* chat = revoca->chat();
        QTRY_COMPARE(chat->testiMostrati().size(), 24);
        TestUi::settleLayouts();
        QScrollArea* elenco = chat->elenco();
        // The chat reaches the bottom of the window; the list takes most of its height.
        QTRY_COMPARE(revoca->mapTo(w(), QPoint(0, revoca->height())).y(), w()->height());
        QVERIFY2(elenco->height() > w()->height() / 2, qPrintable(QString::number(elenco->height())));
        // The content must overflow, or the next check would prove nothing: with no scrolling,
        // value and maximum are both 0 and equal.
        QVERIFY(elenco->verticalScrollBar()->maximum() > 0);
        QTRY_COMPARE(elenco->verticalScrollBar()->value(), elenco->verticalScrollBar()->maximum());
        // The bubbles come in the order they were added as children, so last() is the newest only
        // while the list appends them oldest first. The text check below pins that order.
        QList<BollaMessaggio*> bolle = elenco->widget()->findChildren<BollaMessaggio*>();
        QCOMPARE(bolle.last()->testo(), QStringLiteral("Messaggio 24"));
        QVERIFY(inVista(elenco, bolle.last()));
        QVERIFY(!inVista(elenco, bolle.first()));
        fx.screenshot(QStringLiteral("commercialista_chat_pagina"));

        scriviEInvia(chat->compositore(), QStringLiteral("Eccomi, ultima domanda"));
        QTRY_COMPARE(chat->testiMostrati().size(), 25);
        TestUi::settleLayouts();
        QTRY_COMPARE(elenco->verticalScrollBar()->value(), elenco->verticalScrollBar()->maximum());
        // Read again because the earlier list was taken before the new bubble existed.
        bolle = elenco->widget()->findChildren<BollaMessaggio*>();
        QCOMPARE(bolle.last()->testo(), QStringLiteral("Eccomi, ultima domanda"));
        QVERIFY(bolle.last()->objectName() == QStringLiteral("bollaMia"));
        QVERIFY(inVista(elenco, bolle.last()));
    }

    // A reply that arrives but confirms nothing must be reported as a failed removal. Here the
    // accountant, still signed in after the claim, does the removing.
    void aRemovalTheBackendDoesNotConfirmIsNoSuccess()
    {
        const QString cliente = email("cliente");
        registra(cliente, QStringLiteral("Anna"));
        const QString token = generaInvito();
        registra(email("commercialista"), QStringLiteral("Studio"));
        TestWait::waitFor(InviteService::instance().claimInvite(token));
        fx.mostra(new CommercialistaScreen);
        ChatConRevoca* revoca = nullptr;
        QTRY_VERIFY((revoca = trova<ChatConRevoca>(w())) != nullptr);
        // One scripted reply with an empty result. The screen has to look at what the result says,
        // not just at the fact that an answer came.
        fx.backend.proxy->script("POST", "rimuoviCommercialista", risultato(ValueMap{}), 1);
        TestUi::clic(revoca->rimuovi());
        BvDialog* dialogo = nullptr;
        QTRY_VERIFY((dialogo = TestUi::overlay<BvDialog>(w())) != nullptr);
        QCOMPARE(dialogo->title(), QStringLiteral("Rimuovere questo cliente?"));
        TestUi::clic(TestUi::pulsante(dialogo, QStringLiteral("Rimuovi")));
        QTRY_VERIFY(
            TestUi::snack(w()).startsWith(QStringLiteral("Rimozione non riuscita: il collegamento è ancora attivo.")));
        QVERIFY(fx.backend.proxy->last("rimuoviCommercialista").body.contains("clienteUid"));
    }

    // Three sends that fail, fail and succeed, to fix what happens to the typed text each time: a
    // failure restores it only into an empty field, a success leaves the field empty.
    void aFailedSendKeepsTheTextAndOneSendAtATime()
    {
        const QString cliente = email("cliente");
        registra(cliente, QStringLiteral("Anna"));
        const QString token = generaInvito();
        registra(email("commercialista"), QStringLiteral("Studio"));
        const ClaimResult r = TestWait::waitFor(InviteService::instance().claimInvite(token));
        // Built directly, without the area around it; the side passed must match the signed-in
        // account, which is the accountant's.
        auto* chat = new CommercialistaChatScreen(r.dmId, r.partnerUid, r.partnerName, LatoChat::commercialista);
        fx.mostra(chat);
        // The chat's opening reads finish first, so the sends below start from a quiet proxy.
        QVERIFY(fx.backend.proxy->waitIdle());

        fx.backend.proxy->script("POST", "/messages", RecordingProxy::Reply{503, "{}", false, 300}, 1);
        scriviEInvia(chat->compositore(), QStringLiteral("Primo"));
        // Checked straight after the key press, without polling: the sending state must be set
        // within the key handling, or a quick second Return could slip through.
        QVERIFY(chat->inInvio());
        // The keyboard cannot start a second send while the first is out.
        scriviEInvia(chat->compositore(), QStringLiteral("Secondo"));
        QTRY_VERIFY(!chat->inInvio());
        // "Primo" failed while newer text was in the field, so it is not put back over it; the
        // newer text wins.
        QCOMPARE(chat->compositore()->testo(), QStringLiteral("Secondo"));
        QVERIFY(TestUi::snack(w()).startsWith(QStringLiteral("Errore: ")));
        QVERIFY(fx.backend.proxy->waitIdle());
        int post = 0;
        // No message is sent earlier in the test, so the count is 1 for "Primo" alone. A 2 would
        // mean that "Secondo" went out as well, or that the failed send was repeated.
        for (const auto& req : fx.backend.proxy->requests) {
            if (req.method == "POST" && req.target.contains("/messages"))
                ++post;
        }
        QCOMPARE(post, 1);

        // Alone in the field, a text that failed comes back.
        fx.backend.proxy->script("POST", "/messages", RecordingProxy::Reply{503, "{}"}, 1);
        chat->compositore()->setTesto(QString());
        scriviEInvia(chat->compositore(), QStringLiteral("Terzo"));
        QTRY_VERIFY(!chat->inInvio());
        QTRY_COMPARE(chat->compositore()->testo(), QStringLiteral("Terzo"));

        chat->compositore()->setTesto(QString());
        scriviEInvia(chat->compositore(), QStringLiteral("Riprovo"));
        // No reply is scripted for this one, so it reaches the backend. The list holds just this
        // text: the two failed sends left no bubble behind.
        QTRY_COMPARE(chat->testiMostrati(), QStringList{QStringLiteral("Riprovo")});
        QCOMPARE(chat->compositore()->testo(), QString());
    }

    // Covers the consent gate, the history sent along with a question and the fallback for an
    // empty answer. Bubble counts go 1, 3, 5: the greeting, then a question and an answer each
    // time.
    void assistantAsksConsentFirstAndSendsTheHistory()
    {
        registra(email("assistente"), QStringLiteral("A"));
        auto* screen = new AssistenteScreen(ValueMap{{"regime", "forfettario"}});
        fx.mostra(screen);
        QCOMPARE(screen->testi(), QStringList{AssistenteScreen::kSaluto});
        QVERIFY(screen->suggerimenti()->isVisible());
        // Only spaces: nothing at all, not even the consent.
        scriviEInvia(screen->compositore(), QStringLiteral("   "));
        QVERIFY(TestUi::overlay<DialogoConsensoAi>(w()) == nullptr);

        scriviEInvia(screen->compositore(), QStringLiteral("Posso dedurre il telefono?"));
        DialogoConsensoAi* consenso = nullptr;
        QTRY_VERIFY((consenso = TestUi::overlay<DialogoConsensoAi>(w())) != nullptr);
        TestUi::clic(consenso->annulla());
        QTRY_VERIFY(TestUi::overlay<DialogoConsensoAi>(w()) == nullptr);
        // Refusing the consent adds no bubble and leaves the question in the field, so a bare
        // Return is enough to ask again below.
        QCOMPARE(screen->testi().size(), 1);
        QCOMPARE(screen->compositore()->testo(), QStringLiteral("Posso dedurre il telefono?"));

        QTest::keyClick(screen->compositore()->campo(), Qt::Key_Return);
        QTRY_VERIFY((consenso = TestUi::overlay<DialogoConsensoAi>(w())) != nullptr);
        TestUi::clic(consenso->accetta());
        QTRY_COMPARE(screen->testi().size(), 3);
        QVERIFY(!screen->suggerimenti()->isVisible());
        QVERIFY(screen->testi().last().startsWith(u"Risposta della sandbox locale"));
        const Value inviato = Json::parse(fx.backend.proxy->last("askFisco").body).toMap().value(u"data");
        const ValueList storico = inviato.toMap().value(u"storico").toList();
        // The history holds the greeting, as the assistant's turn, and then the question just
        // asked. The answer is not in it, since the request leaves before there is one.
        QCOMPARE(storico.size(), 2);
        QCOMPARE(storico[0].toMap().value(u"ruolo").toString(), QStringLiteral("assistente"));
        QCOMPARE(storico[1].toMap().value(u"testo").toString(), QStringLiteral("Posso dedurre il telefono?"));
        fx.screenshot(QStringLiteral("assistente"));

        // A reply that arrives without an answer in it must give the fixed apology as a bubble,
        // not an empty one.
        fx.backend.proxy->script("POST", "askFisco", risultato(ValueMap{}), 1);
        scriviEInvia(screen->compositore(), QStringLiteral("E l'auto?"));
        QTRY_COMPARE(screen->testi().size(), 5);
        QCOMPARE(screen->testi().last(), QStringLiteral("Non sono riuscito a rispondere, riprova."));
    }

    // As a page: the conversation fills the height, the answer shows whole and in view,
    // the chips show their whole questions, and the questions fit the user's regime.
    void assistantPageShowsAnswersWhole_data()
    {
        QTest::addColumn<QString>("regime");
        // Whether the suggested questions should mention "forfettario". It is true for one row
        // only, so the other two check that the word stays out.
        QTest::addColumn<bool>("forfettario");
        QTest::newRow("forfettario") << QStringLiteral("forfettario") << true;
        QTest::newRow("ordinario") << QStringLiteral("ordinario") << false;
        QTest::newRow("societa") << QStringLiteral("societa") << false;
    }
    void assistantPageShowsAnswersWhole()
    {
        QFETCH(QString, regime);
        QFETCH(bool, forfettario);
        registra(email("assistente"), QStringLiteral("A"));
        // Gives the consent in advance with a callback that answers yes, so no dialog interrupts
        // the question asked by the chip.
        TestWait::waitFor(AiConsentService::instance().assicuraConsenso(
            []() -> QCoro::Task<std::optional<bool>> { co_return true; }));
        w()->resize(1024, 700);
        // A resize may take effect only after some events, and every measurement below depends on
        // the final size.
        QTRY_COMPARE(w()->size(), QSize(1024, 700));
        auto* screen = new AssistenteScreen(ValueMap{{"regime", regime}});
        apriComePagina(w(), QStringLiteral("Assistente fiscale"), screen);
        QTRY_VERIFY(screen->isVisible());
        TestUi::settleLayouts();
        QCOMPARE(screen->mapTo(w(), QPoint(0, screen->height())).y(), w()->height());
        QStringList domande;
        for (BvChip* chip : screen->suggerimenti()->findChildren<BvChip*>()) {
            QVERIFY(chip->isVisible());
            // The text drawn must equal the full text, so a chip shortened to fit its place fails
            // here.
            QCOMPARE(chip->shownText(), chip->text());
            QVERIFY(screen->suggerimenti()->rect().contains(
                QRect(chip->mapTo(screen->suggerimenti(), QPoint()), chip->size())));
            domande << chip->text();
        }
        // Compares content and order with the static list for the same regime, so the panel cannot
        // drop, repeat or reorder a question.
        QCOMPARE(domande, AssistenteScreen::suggerimentiPer(ValueMap{{"regime", regime}}));
        QCOMPARE(domande.size(), 4);
        // Compares two booleans, so it works both ways: a missing mention fails the forfettario
        // row and a stray one fails the others.
        QCOMPARE(domande.join(u' ').contains(QStringLiteral("forfettario")), forfettario);
        fx.screenshot(QStringLiteral("assistente_pagina_") + regime);

        TestUi::clic(screen->suggerimenti()->findChildren<BvChip*>().first());
        QTRY_COMPARE(screen->testi().size(), 3);
        // The answer must be complete before anything is measured, since a bubble that still
        // changes would change the heights too.
        QTRY_VERIFY(!screen->occupato());
        TestUi::settleLayouts();
        QScrollArea* elenco = screen->elenco();
        QVERIFY(elenco->height() > w()->height() / 2);
        QTRY_COMPARE(elenco->verticalScrollBar()->value(), elenco->verticalScrollBar()->maximum());
        BollaMessaggio* risposta = elenco->widget()->findChildren<BollaMessaggio*>().last();
        QCOMPARE(risposta->testo(), screen->testi().last());
        QVERIFY(inVista(elenco, risposta));
        auto* testo = risposta->findChild<BvLabel*>();
        // The label must be at least as tall as its wrapped text needs at its current width. Text
        // needing 60 in a label 40 high would be cut, even with the bubble itself wholly in view.
        QVERIFY(testo->height() >= testo->heightForWidth(testo->width()));
        fx.screenshot(QStringLiteral("assistente_risposta_") + regime);
    }

    // A failed request ends as a bubble in the conversation rather than a snack, and the send
    // button is disabled only while the answer is awaited.
    void assistantFailureBecomesAnErrorBubble()
    {
        registra(email("assistente"), QStringLiteral("A"));
        TestWait::waitFor(AiConsentService::instance().assicuraConsenso(
            []() -> QCoro::Task<std::optional<bool>> { co_return true; }));
        auto* screen = new AssistenteScreen(ValueMap{{"sandboxErrore", "unavailable"}});
        fx.mostra(screen);
        fx.backend.proxy->script("POST", "askFisco", RecordingProxy::Reply{503, "{}", false, 300}, 1);
        screen->compositore()->setTesto(QStringLiteral("Quando pago?"));
        TestUi::clic(screen->compositore()->pulsante());
        // Waits for the pending bubble first; otherwise the wait for a free screen below could
        // pass before the request had even begun.
        QTRY_VERIFY(screen->ultimaInAttesa());
        QVERIFY(!screen->compositore()->pulsante()->isEnabled());
        QTRY_VERIFY(!screen->occupato());
        QVERIFY(screen->testi().last().startsWith(QStringLiteral("Errore: ")));
        QVERIFY(!screen->suggerimenti()->isVisible());
        QVERIFY(screen->compositore()->pulsante()->isEnabled());
    }

    void notificationsBadgeListAndMarks()
    {
        registra(email("notifiche"), QStringLiteral("N"));
        const QString base = QStringLiteral("users/") + uidCorrente() + QStringLiteral("/notifiche/");
        // 100 is the smallest count above 99. The ids run from n000 to n099 and the times are
        // 60000 ms apart, so n099 is the newest notice.
        for (int i = 0; i < 100; ++i)
            scriviDoc(base + QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')),
                      ValueMap{{"titolo", QStringLiteral("Fattura %1 emessa").arg(i)},
                               {"corpo", "La fattura è stata inviata allo SdI."},
                               {"letta", false},
                               {"createdAt", RestTimestamp::fromMsecsSinceEpoch(1'760'000'000'000LL + i * 60000)}});
        auto* pagina = new QWidget;
        auto* v = new QVBoxLayout(pagina);
        auto* bell = new NotificheBell;
        v->addWidget(bell, 0, Qt::AlignRight);
        auto* screen = new NotificheScreen;
        v->addWidget(screen, 1);
        fx.mostra(pagina);
        QTRY_COMPARE(bell->badge(), QStringLiteral("99+"));
        QTRY_COMPARE(screen->cards().size(), 100);
        fx.screenshot(QStringLiteral("notifiche"));
        // The first card is the newest, n099. Opening it leaves 99 unread, so the badge goes from
        // the capped "99+" to the exact number, and the stored document must say read as well.
        TestUi::clic(screen->cards().first());
        QTRY_COMPARE(bell->badge(), QStringLiteral("99"));
        QVERIFY(leggiDoc(base + QStringLiteral("n099"))->value(u"letta").toBool());
        BvChip* tutte = nullptr;
        for (BvChip* c : w()->findChildren<BvChip*>()) {
            if (c->text() == u"Segna tutte lette")
                tutte = c;
        }
        QVERIFY(tutte);
        TestUi::clic(tutte);
        // One write per notice, each followed by a fresh read of the list and the count.
        QTRY_COMPARE_WITH_TIMEOUT(bell->badge(), QString(), 120000);
        QTRY_VERIFY(screen->findChild<QWidget*>(QStringLiteral("notificaNonLetta")) == nullptr);

        // The bell opens the list as a page of its own, with one title and its back arrow.
        TestUi::clic(bell->findChild<BvIconButton*>());
        QTRY_COMPARE(BvNavigator::pages(w()).size(), 1);
        // The page must be the list screen itself, not a wrapper around it, or the cast gives
        // null.
        auto* aperta = qobject_cast<NotificheScreen*>(BvNavigator::pages(w()).first());
        QVERIFY(aperta);
        QTRY_VERIFY(aperta->findChild<BvBarraTitolo*>()->indietro()->isVisible());
        int titoli = 0;
        // Counts only visible labels with the title's text; a page that added its own title above
        // the screen's would give 2.
        for (const BvLabel* l : aperta->findChildren<BvLabel*>())
            titoli += l->isVisible() && l->text() == u"Notifiche" ? 1 : 0;
        QCOMPARE(titoli, 1);
    }

    void partnerCards()
    {
        registra(email("partner"), QStringLiteral("P"));
        // The document lists ordine 2 before ordine 1, so the card has to sort. The first entry's
        // nota is only spaces and must produce no label, as checked further down.
        const QByteArray conti =
            "{\"name\":\"x\",\"fields\":{\"partner\":{\"arrayValue\":{\"values\":["
            "{\"mapValue\":{\"fields\":{\"nome\":{\"stringValue\":\"Banca Web\"},\"tipo\":{\"stringValue\":\"Conto business\"},"
            "\"url\":{\"stringValue\":\"https://banca.example\"},\"nota\":{\"stringValue\":\"  \"},\"ordine\":{\"integerValue\":\"2\"}}}},"
            "{\"mapValue\":{\"fields\":{\"nome\":{\"stringValue\":\"Trappola\"},"
            "\"url\":{\"stringValue\":\"javascript:alert(1)\"},\"ordine\":{\"integerValue\":\"1\"}}}}]}}}}";
        // Neither entry has an ordine, and the last check expects them to keep the order of the
        // document, with "Robo A" first.
        const QByteArray investimenti =
            "{\"name\":\"x\",\"fields\":{\"partner\":{\"arrayValue\":{\"values\":["
            "{\"mapValue\":{\"fields\":{\"nome\":{\"stringValue\":\"Robo A\"},\"url\":{\"stringValue\":\"https://a.example\"}}}},"
            "{\"mapValue\":{\"fields\":{\"nome\":{\"stringValue\":\"Robo B\"},\"url\":{\"stringValue\":\"https://b.example\"}}}}]}}}}";
        fx.backend.proxy->script("GET", "app_config/partner_conti", RecordingProxy::Reply{200, conti});
        fx.backend.proxy->script("GET", "app_config/partner_investimenti", RecordingProxy::Reply{200, investimenti});
        // Both services must drop what they hold after the replies are scripted and before the
        // cards are created, or the cards could show lists from an earlier read.
        PartnerContiService::instance().dimentica();
        PartnerService::instance().dimentica();
        // The cast is unchecked: it holds only while the platform runs with the recording
        // launcher. The launcher is shared, so its list is cleared before counting.
        auto& launcher = static_cast<RecordingUrlLauncher&>(Platform::urlLauncher());
        launcher.opened.clear();

        auto* pagina = new QWidget;
        auto* v = new QVBoxLayout(pagina);
        auto* conto = new ContiIncassiCard;
        auto* dove = new DoveMettereCard;
        v->addWidget(conto);
        v->addWidget(dove);
        v->addStretch(1);
        fx.mostra(pagina);
        // The entry whose address is not a web page is still listed; only its click does nothing.
        QTRY_COMPARE(conto->offerte().size(), 2);
        QTRY_COMPARE(dove->surplus()->text(), QStringLiteral("Scopri i 2 partner"));
        QVERIFY(!conto->findChild<QLabel*>(QStringLiteral("nota")));
        fx.screenshot(QStringLiteral("partner"));
        // Sorted by ordine: the one that is not a web page comes first and opens nothing.
        TestUi::clic(conto->offerte().first());
        TestUi::clic(conto->offerte().last());
        QCOMPARE(launcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://banca.example"))});
        TestUi::clic(dove->surplus());
        BvTappable* scelta = nullptr;
        // Two entries carry this name, and findChild returns the first it meets, which must be
        // "Robo A" for the last check to hold.
        QTRY_VERIFY((scelta = w()->findChild<BvTappable*>(QStringLiteral("partnerInvestimento"))) != nullptr);
        TestUi::clic(scelta);
        // One address from the bank's card and one from this choice make 2.
        QTRY_COMPARE(launcher.opened.size(), 2);
        QCOMPARE(launcher.opened.last(), QUrl(QStringLiteral("https://a.example")));
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the generated moc source has to be included
// after it for its meta-object code to be built.
QTEST_MAIN(TestCommercialistaScreens)
#include "test_commercialista_screens.moc"
