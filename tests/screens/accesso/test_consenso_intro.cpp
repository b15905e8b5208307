// The AI consent dialog through AiConsentService, and the intro slides.
#include "config/app_links.h"
#include "platform/platform.h"
#include "platform/secure_store.h"
#include "platform/url_launcher.h"
#include "screens/accesso/intro_slides_screen.h"
#include "screens/assistente/dialogo_consenso_ai.h"
#include "services/assistente/ai_consent_service.h"
#include "widgets/bv_label.h"
#include "widgets/bv_overlay.h"
#include "widgets/glass_background.h"
#include "support/ui_test.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Starts assicuraConsenso and keeps its answer, so the test can click the dialog meanwhile.
struct Richiesta
{
    std::shared_ptr<std::optional<bool>> risposta = std::make_shared<std::optional<bool>>();
    QCoro::Task<> task;

    explicit Richiesta(QWidget* screen) : task(avvia(screen, risposta)) {}

    static QCoro::Task<> avvia(QPointer<QWidget> screen, std::shared_ptr<std::optional<bool>> out)
    {
        *out = co_await DialogoConsensoAi::assicura(screen);
    }
};

DialogoConsensoAi* dialogo(QWidget* screen)
{
    const QList<BvOverlay*> open = BvOverlay::openOver(screen);
    return open.isEmpty() ? nullptr : qobject_cast<DialogoConsensoAi*>(open.last());
}

void salva(QWidget* window, const QString& name)
{
    TestUi::screenshot(window, name);
}

} // namespace

class TestConsensoIntro : public QObject
{
    Q_OBJECT

    MemorySecureStore* m_secure = nullptr;
    std::unique_ptr<GlassBackground> m_screen;

    RecordingUrlLauncher& launcher() { return static_cast<RecordingUrlLauncher&>(Platform::urlLauncher()); }

private Q_SLOTS:
    void initTestCase() { TestUi::installTheme(); }

    void init()
    {
        Platform::installTestDoubles();
        auto secure = std::make_unique<MemorySecureStore>();
        m_secure = secure.get();
        Platform::install(std::unique_ptr<SecureStore>(std::move(secure)));
        m_screen = std::make_unique<GlassBackground>();
        m_screen->resize(1100, 760);
        m_screen->show();
    }

    void cleanup() { m_screen.reset(); }

    void cancelAsksAgainNextTime()
    {
        Richiesta prima(m_screen.get());
        QTRY_VERIFY(dialogo(m_screen.get()));
        DialogoConsensoAi* d = dialogo(m_screen.get());
        QCOMPARE(d->title(), QStringLiteral("Elaborazione con intelligenza artificiale"));
        salva(m_screen.get(), QStringLiteral("consenso_ai"));
        // A tap outside does not close it.
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(dialogo(m_screen.get()));
        // The privacy page opens and the dialog stays.
        QTest::mouseClick(d->privacy(), Qt::LeftButton);
        QCOMPARE(launcher().opened, QList<QUrl>{QUrl(AppLinks::current().privacyPolicy)});
        QVERIFY(dialogo(m_screen.get()));
        QTest::mouseClick(d->annulla(), Qt::LeftButton);
        QTRY_VERIFY(prima.risposta->has_value());
        QCOMPARE(*prima.risposta, std::optional<bool>(false));
        QVERIFY(!m_secure->values.contains(AiConsentService::kChiave));

        Richiesta seconda(m_screen.get());
        QTRY_VERIFY(dialogo(m_screen.get()));
        QTest::mouseClick(dialogo(m_screen.get())->accetta(), Qt::LeftButton);
        QTRY_VERIFY(seconda.risposta->has_value());
        QCOMPARE(*seconda.risposta, std::optional<bool>(true));
        QCOMPARE(m_secure->values.value(AiConsentService::kChiave), QStringLiteral("1"));

        // Stored: later uses go on without a dialog.
        Richiesta terza(m_screen.get());
        QTRY_VERIFY(terza.risposta->has_value());
        QCOMPARE(*terza.risposta, std::optional<bool>(true));
        QVERIFY(!dialogo(m_screen.get()));
    }

    // Every paragraph is there, whole, readable without scrolling in a tall window and by
    // scrolling in a short one.
    void theDialogShowsItsWholeText_data()
    {
        QTest::addColumn<QSize>("finestra");
        QTest::addColumn<bool>("scorre");
        QTest::newRow("1100x760") << QSize(1100, 760) << false;
        QTest::newRow("1024x700") << QSize(1024, 700) << false;
        QTest::newRow("bassa") << QSize(900, 380) << true;
    }
    void theDialogShowsItsWholeText()
    {
        QFETCH(QSize, finestra);
        QFETCH(bool, scorre);
        m_screen->resize(finestra);
        QTRY_COMPARE(m_screen->size(), finestra);
        Richiesta r(m_screen.get());
        QTRY_VERIFY(dialogo(m_screen.get()));
        DialogoConsensoAi* d = dialogo(m_screen.get());
        TestUi::settleLayouts();
        salva(m_screen.get(), QStringLiteral("consenso_ai_") + QString::fromLatin1(QTest::currentDataTag()));
        const QStringList attesi{
            QStringLiteral(
                "Per leggere i tuoi documenti e rispondere alle tue domande, Brivana invia i dati necessari a "
                "un servizio di intelligenza artificiale di terze parti."),
            QStringLiteral("Cosa viene inviato"),
            QStringLiteral("il testo o l'immagine del documento che carichi (fattura, scontrino, bilancio), la tua "
                           "domanda e i dati fiscali del tuo profilo necessari alla risposta."),
            QStringLiteral("A chi"),
            QStringLiteral("Google Cloud (Vertex AI / Gemini), che elabora i dati solo per restituirti il risultato e "
                           "non li usa per addestrare i modelli."),
            QStringLiteral("Perché"),
            QStringLiteral("estrarre importi e date dai documenti e fornirti le risposte dell'assistente fiscale."),
            QStringLiteral(
                "I dati non vengono condivisi per pubblicità. Puoi revocare il consenso da Profilo. Dettagli "
                "nella Privacy Policy.")};
        auto* area = d->findChild<QScrollArea*>();
        QVERIFY(area);
        QVERIFY(area->viewport()->height() >= 60);
        QCOMPARE(area->verticalScrollBar()->maximum() > 0, scorre);
        for (const QString& testo : attesi) {
            BvLabel* label = nullptr;
            for (BvLabel* l : d->findChildren<BvLabel*>())
                if (l->text() == testo)
                    label = l;
            QVERIFY2(label && label->isVisible(), qPrintable(testo));
            // Tall enough for all its lines at the width it got.
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(testo));
            area->ensureWidgetVisible(label, 0, 0);
            const QRect nellaVista(label->mapTo(area->viewport(), QPoint(0, 0)), label->size());
            QVERIFY2(area->viewport()->rect().contains(nellaVista), qPrintable(testo));
        }
        QVERIFY(d->privacy()->isVisible());
        QTest::mouseClick(d->annulla(), Qt::LeftButton);
        QTRY_VERIFY(r.risposta->has_value());
    }

    void aScreenNoLongerShownGetsNoDialog()
    {
        m_screen->hide();
        Richiesta r(m_screen.get());
        QTRY_VERIFY(r.risposta->has_value());
        QCOMPARE(*r.risposta, std::optional<bool>(false));
        QVERIFY(!dialogo(m_screen.get()));
        QVERIFY(!m_secure->values.contains(AiConsentService::kChiave));
    }

    void storedValueOtherThanOneIsNoConsent()
    {
        m_secure->values.insert(AiConsentService::kChiave, QStringLiteral("true"));
        Richiesta r(m_screen.get());
        QTRY_VERIFY(dialogo(m_screen.get()));
        QTest::mouseClick(dialogo(m_screen.get())->accetta(), Qt::LeftButton);
        QTRY_COMPARE(*r.risposta, std::optional<bool>(true));
        QCOMPARE(m_secure->values.value(AiConsentService::kChiave), QStringLiteral("1"));
    }

    void unwritableStoreAsksAtEveryUse()
    {
        m_secure->failWrites = true;
        for (int volta = 0; volta < 2; ++volta) {
            Richiesta r(m_screen.get());
            QTRY_VERIFY(dialogo(m_screen.get()));
            QTest::mouseClick(dialogo(m_screen.get())->accetta(), Qt::LeftButton);
            QTRY_COMPARE(*r.risposta, std::optional<bool>(true));
        }
        QVERIFY(m_secure->values.isEmpty());
    }

    void escapeIsNoAnswer()
    {
        Richiesta r(m_screen.get());
        QTRY_VERIFY(dialogo(m_screen.get()));
        QTest::keyClick(dialogo(m_screen.get()), Qt::Key_Escape);
        QTRY_COMPARE(*r.risposta, std::optional<bool>(false));
        QVERIFY(m_secure->values.isEmpty());
    }

    void slidesMoveWithTheButtonAndTheDots()
    {
        int fine = 0;
        auto* intro = new IntroSlidesScreen([&fine] { ++fine; });
        m_screen->setChild(intro);
        TestUi::settle();
        QCOMPARE(intro->indice(), 0);
        QCOMPARE(intro->puntoCorrente(), 0);
        QCOMPARE(intro->avanti()->text(), QStringLiteral("Avanti"));
        salva(m_screen.get(), QStringLiteral("intro_prima"));
        for (int i = 1; i <= 5; ++i) {
            QTest::mouseClick(intro->avanti(), Qt::LeftButton);
            QCOMPARE(intro->indice(), i);
            QCOMPARE(intro->puntoCorrente(), i);
        }
        QCOMPARE(intro->avanti()->text(), QStringLiteral("Inizia"));
        // The last slide has slid in.
        QTRY_COMPARE(intro->paginaCorrente()->x(), 0);
        salva(m_screen.get(), QStringLiteral("intro_ultima"));
        QCOMPARE(fine, 0);

        // A swipe to the right goes back a page, and the button and the dots follow.
        QWidget* pagina = intro->paginaCorrente();
        QWidget* viewport = qobject_cast<QScrollArea*>(pagina)->viewport();
        const QPoint da(viewport->width() / 3, viewport->height() / 2);
        QTest::mousePress(viewport, Qt::LeftButton, {}, da);
        QTest::mouseMove(viewport, da + QPoint(120, 0));
        QTest::mouseMove(viewport, da + QPoint(260, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, da + QPoint(260, 0));
        QCOMPARE(intro->indice(), 4);
        QCOMPARE(intro->puntoCorrente(), 4);
        QCOMPARE(intro->avanti()->text(), QStringLiteral("Avanti"));

        QTest::mouseClick(intro->avanti(), Qt::LeftButton);
        QTest::mouseClick(intro->avanti(), Qt::LeftButton);
        QCOMPARE(fine, 1);
    }

    void skipEndsAtOnceAndMyposOpensTheBrowser()
    {
        int fine = 0;
        auto* intro = new IntroSlidesScreen([&fine] { ++fine; });
        m_screen->setChild(intro);
        QTest::mouseClick(intro->salta(), Qt::LeftButton);
        QCOMPARE(fine, 1);
        QCOMPARE(intro->indice(), 0);

        intro->vaiA(5, false);
        auto* mypos = intro->findChild<QPushButton*>(QStringLiteral("apriMypos"));
        QVERIFY(mypos);
        QTRY_VERIFY(mypos->isVisible());
        QTest::mouseClick(mypos, Qt::LeftButton);
        QCOMPARE(launcher().opened, QList<QUrl>{QUrl(AppLinks::current().myposSignup)});
        QCOMPARE(intro->indice(), 5);
        QCOMPARE(fine, 1);
    }
};

QTEST_MAIN(TestConsensoIntro)
#include "test_consenso_intro.moc"
