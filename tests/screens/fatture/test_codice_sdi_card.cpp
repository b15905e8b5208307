// The SdI recipient-code card: copy from anywhere on the code box, the portal link, the texts.
#include "screens/anagrafica/registry_support.h"

#include "config/app_links.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "screens/fatture/codice_sdi_card.h"
#include "widgets/bv_label.h"
#include "widgets/bv_tappable.h"
#include "widgets/glass_background.h"

#include <QHBoxLayout>
#include <QScrollArea>

using namespace RegistroTest;
using namespace std::chrono_literals;

// Shows a CodiceSdiCard in a real window and drives it with simulated clicks, while the clipboard
// and the URL launcher are doubles that record what they are asked to do. QtTest runs init()
// before each test function and each data row, so every case gets new doubles, a new card and a
// new window. The tests click, then read the doubles and the snack. The raw pointers only observe:
// Platform holds the two doubles, and the card lives in the widget tree under m_window.
class TestCodiceSdiCard : public QObject
{
    Q_OBJECT

    CodiceSdiCard* m_card = nullptr;
    std::unique_ptr<QWidget> m_window;
    MemoryClipboard* m_clipboard = nullptr;
    RecordingUrlLauncher* m_launcher = nullptr;

private Q_SLOTS:
    void initTestCase() { TestUi::installTheme(); }

    void init()
    {
        // Runs before the two installs below, so that the instances this test keeps pointers to
        // are the ones left in place.
        Platform::installTestDoubles();
        auto clip = std::make_unique<MemoryClipboard>();
        // The pointer is taken before the move, because clip is null afterwards.
        m_clipboard = clip.get();
        Platform::install(std::unique_ptr<Clipboard>(std::move(clip)));
        auto url = std::make_unique<RecordingUrlLauncher>();
        m_launcher = url.get();
        Platform::install(std::unique_ptr<UrlLauncher>(std::move(url)));

        // As the received-invoices list shows it: at most 560 wide, scrolling, 20 below.
        m_card = new CodiceSdiCard;
        m_card->setMaximumWidth(560);
        auto* dentro = new QWidget;
        auto* col = new QVBoxLayout(dentro);
        col->setContentsMargins(24, 24, 24, 20);
        // Centred without an alignment flag, which would cost the card its height-for-width.
        auto* riga = new QHBoxLayout;
        riga->addStretch(1);
        // The card takes nearly all the width until it reaches its maximum. With 900 for the
        // content, the margins leave 852, the card stops at 560 and the stretches get about 146
        // each.
        riga->addWidget(m_card, 560);
        riga->addStretch(1);
        col->addLayout(riga);
        col->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setWidget(dentro);
        // Makes the content follow the viewport's width, which the centring row depends on.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->viewport()->setAutoFillBackground(false);
        // Must come after setWidget(), which turns the automatic background on for the widget it
        // receives; the glass would be covered otherwise.
        dentro->setAutoFillBackground(false);
        m_window = finestra(new GlassBackground(scroll), QSize(900, 1000));
    }

    void cleanup()
    {
        // Destroys the whole tree, so m_card dangles until the next init().
        m_window.reset();
        settle();
    }

    void copiesFromAnywhereOnTheBox_data()
    {
        QTest::addColumn<QPointF>("dove"); // fraction of the box
        QTest::newRow("on the label") << QPointF(0.15, 0.3);
        QTest::newRow("on the code") << QPointF(0.3, 0.7);
        QTest::newRow("on the copy icon") << QPointF(0.95, 0.5);
        // This row and the next hit no text or icon, so they pass only if the box itself takes the
        // click.
        QTest::newRow("empty middle") << QPointF(0.6, 0.5);
        QTest::newRow("near a corner") << QPointF(0.02, 0.08);
    }
    void copiesFromAnywhereOnTheBox()
    {
        QFETCH(QPointF, dove);
        QWidget* box = m_card->boxCodice();
        QVERIFY(box->isVisible());
        // Fractions keep the rows independent of the real size: in a box of 400 by 80, (0.6, 0.5)
        // becomes (240, 40).
        const QPoint p(int(box->width() * dove.x()), int(box->height() * dove.y()));
        clic(box, p);
        // Exactly the seven characters, no blanks.
        QCOMPARE(m_clipboard->text(), QStringLiteral("PIC7CPS"));
        QCOMPARE(snack(m_card), QStringLiteral("Codice PIC7CPS copiato"));
        QCOMPARE(BvSnack::current(m_card)->duration(), 2000ms);
    }

    void theStepsRoundTheCode()
    {
        QStringList testi;
        for (const BvLabel* l : m_card->findChildren<BvLabel*>())
            testi << l->text();
        // contains() compares whole strings, so each label must match to the last character; order
        // on the card is not checked.
        QVERIFY(testi.contains(QStringLiteral("Ricevi qui le fatture dei tuoi fornitori")));
        QVERIFY(testi.contains(QStringLiteral("PIC7CPS")));
        QVERIFY(testi.contains(QStringLiteral("Apri \"Fatturazione elettronica\" e scegli \"Registrazione "
                                              "dell'indirizzo telematico dove ricevere tutte le fatture "
                                              "elettroniche\".")));
        QVERIFY(testi.contains(QStringLiteral("Nel campo Codice Destinatario scrivi PIC7CPS e conferma.")));
        QVERIFY(testi.contains(QStringLiteral("Le fatture registrate prima di oggi non tornano indietro: puoi "
                                              "caricarle da Incassi con \"Importa fattura\".")));
        QVERIFY(screenshot(m_card, QStringLiteral("codice_sdi_card")));
    }

    void opensThePortalOutside()
    {
        clic(m_card->bottonePortale());
        QCOMPARE(m_launcher->opened.size(), 1);
        QCOMPARE(m_launcher->opened.first(), QUrl(AppLinks::current().portaleFatture));
        // The comparison above would also pass with an empty configured link, so the scheme is
        // checked on its own.
        QVERIFY(m_launcher->opened.first().scheme().startsWith(QLatin1String("http")));
        QCOMPARE(snack(m_card), QString());
    }

    void aBrowserThatDoesNotOpenChangesNothing()
    {
        // Lasts for this test only, since init() installs a new launcher.
        m_launcher->succeed = false;
        clic(m_card->bottonePortale());
        QCOMPARE(m_launcher->opened.size(), 1);
        QCOMPARE(snack(m_card), QString());
        QVERIFY(m_card->bottonePortale()->isEnabled());
    }
};

QTEST_MAIN(TestCodiceSdiCard)
#include "test_codice_sdi_card.moc"
