#include "support/ui_test.h"
#include "utils/foldable.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_header.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_page.h"
#include "widgets/readable_width.h"
#include "widgets/schermo_pieno.h"

#include <QTest>
#include <QVBoxLayout>

namespace {
// A window of the given size holding `content` in a layout.
std::unique_ptr<QWidget> windowWith(QWidget* content, QSize size)
{
    auto w = std::make_unique<QWidget>();
    auto* col = new QVBoxLayout(w.get());
    col->setContentsMargins(0, 0, 0, 0);
    if (content)
        col->addWidget(content);
    w->resize(size);
    w->show();
    return w;
}
} // namespace

class TestBvLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestUi::installTheme(); }

    void twoPaneWindows_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("twoPane");
        QTest::newRow("1280x720") << QSizeF(1280, 720) << true;
        QTest::newRow("portrait 700x900") << QSizeF(700, 900) << false;
        QTest::newRow("short side 590") << QSizeF(1000, 590) << false;
        QTest::newRow("square 600") << QSizeF(600, 600) << false;
        QTest::newRow("601x600") << QSizeF(601, 600) << true;
    }
    void twoPaneWindows()
    {
        QFETCH(QSizeF, window);
        QFETCH(bool, twoPane);
        QCOMPARE(isTwoPane(window), twoPane);
        QWidget w;
        w.resize(window.toSize());
        auto* child = new QWidget(&w);
        QCOMPARE(isTwoPane(child), twoPane);
    }

    void closedDualScreen_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<qreal>("rightInset");
        QTest::addColumn<bool>("closed");
        QTest::newRow("inset 9") << QSizeF(500, 900) << 9.0 << true;
        QTest::newRow("inset exactly 8") << QSizeF(500, 900) << 8.0 << false;
        QTest::newRow("landscape") << QSizeF(900, 500) << 20.0 << false;
        QTest::newRow("wide portrait") << QSizeF(700, 900) << 20.0 << false;
    }
    void closedDualScreen()
    {
        QFETCH(QSizeF, window);
        QFETCH(qreal, rightInset);
        QFETCH(bool, closed);
        QWidget w;
        w.resize(window.toSize());
        setWindowInsets(&w, QMarginsF(0, 24, rightInset, 0));
        auto* child = new QWidget(&w);
        QCOMPARE(isDuoClosed(child), closed);
    }

    void twoPaneNeedsItsMinimumWidth_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<qreal>("minWidth");
        QTest::addColumn<bool>("two");
        QTest::newRow("839 of 840") << 839 << 840.0 << false;
        QTest::newRow("840 of 840") << 840 << 840.0 << true;
        QTest::newRow("infinite") << 1200 << AdaptiveTwoPane::kOnePaneOnly << false;
    }
    void twoPaneNeedsItsMinimumWidth()
    {
        QFETCH(int, available);
        QFETCH(qreal, minWidth);
        QFETCH(bool, two);
        auto* primary = new QWidget;
        auto* secondary = new QWidget;
        auto* placeholder = new QWidget;
        auto* panes = new AdaptiveTwoPane(primary, secondary, placeholder, minWidth);
        QWidget window;
        window.resize(1280, 720);
        panes->setParent(&window);
        panes->setGeometry(0, 0, available, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(panes->showsTwoPanes(), two);
        QCOMPARE(secondary->isVisible(), two);
        QVERIFY(!placeholder->isVisible());
        QCOMPARE(primary->width(), two ? available / 2 : available);
    }

    void twoPanesWithoutDetailShowThePlaceholder()
    {
        auto* placeholder = new BvLabel(QStringLiteral("Seleziona un cliente"));
        auto* panes = new AdaptiveTwoPane(new QWidget, nullptr, placeholder, 840);
        auto w = windowWith(panes, QSize(1280, 720));
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(panes->showsTwoPanes());
        QVERIFY(placeholder->isVisible());
        QCOMPARE(placeholder->x(), 640);
        auto* detail = new QWidget;
        panes->setSecondary(detail);
        QVERIFY(!placeholder->isVisible());
        QTRY_VERIFY(detail->isVisible());
        // A portrait window falls back to the list alone.
        w->resize(700, 900);
        QTRY_VERIFY(!panes->showsTwoPanes());
        QVERIFY(!detail->isVisible());
    }

    void readableWidthKeepsToItsMaximum_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("childWidth");
        QTest::addColumn<int>("childX");
        QTest::newRow("narrower area") << 600 << 600 << 0;
        QTest::newRow("wider area") << 1200 << 900 << 150;
    }
    void readableWidthKeepsToItsMaximum()
    {
        QFETCH(int, area);
        QFETCH(int, childWidth);
        QFETCH(int, childX);
        auto* child = new QWidget;
        child->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        auto* rw = new ReadableWidth(child, 900);
        auto w = windowWith(rw, QSize(area, 700));
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(child->width(), childWidth);
        QCOMPARE(child->x(), childX);
        QCOMPARE(child->y(), 0);
    }

    void pageWidth_data()
    {
        QTest::addColumn<bool>("largo");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<qreal>("maxWidth");
        QTest::newRow("wide page, landscape") << true << QSize(1600, 900) << 1280.0;
        QTest::newRow("wide page, portrait") << true << QSize(900, 1400) << 900.0;
        QTest::newRow("normal page, landscape") << false << QSize(1600, 900) << 900.0;
    }
    void pageWidth()
    {
        QFETCH(bool, largo);
        QFETCH(QSize, window);
        QFETCH(qreal, maxWidth);
        auto* content = new QWidget;
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* page = new BvPage(QStringLiteral("Logo aziendale"), content, largo);
        auto w = windowWith(page, window);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(page->body()->maxWidth(), maxWidth);
        QCOMPARE(content->width(), int(std::min<qreal>(maxWidth, window.width())));
    }

    void openedPageCoversTheWindowAndGoesBack()
    {
        auto* home = new BvLabel(QStringLiteral("Salvadanaio"));
        auto w = windowWith(home, QSize(1280, 720));
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        openBvPage(home, QStringLiteral("Commercialista"), new BvLabel(QStringLiteral("Nessun commercialista")));
        const auto pages = BvNavigator::pages(home);
        QCOMPARE(pages.size(), 1);
        auto* page = qobject_cast<BvPage*>(pages.first());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("Commercialista"));
        QCOMPARE(page->geometry(), w->rect());
        QVERIFY(!home->isVisible());
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        QTRY_VERIFY(BvNavigator::pages(home).isEmpty());
        QVERIFY(home->isVisible());
    }

    void headerStacksItsActionsUnder720_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("below");
        QTest::newRow("719") << 719 << true;
        QTest::newRow("720") << 720 << false;
        QTest::newRow("1100") << 1100 << false;
    }
    void headerStacksItsActionsUnder720()
    {
        QFETCH(int, width);
        QFETCH(bool, below);
        auto* header = new BvHeader(QStringLiteral("Fatture"), QStringLiteral("Fatture emesse"),
                                    QStringLiteral("Le fatture che hai emesso (Brivana e importate)."),
                                    {new BvBottoneTenue("sync", QStringLiteral("Sincronizza"), {}),
                                     new BvBottoneTenue("add", QStringLiteral("Nuova fattura"), {}, BvColors::pink)});
        auto w = windowWith(nullptr, QSize(width, 400));
        header->setParent(w.get());
        header->setGeometry(0, 0, width, 200);
        header->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(header->actionsBelow(), below);
        QWidget* text = header->textBlock();
        QWidget* actions = header->actionsRow()->parentWidget()->parentWidget(); // the scrolling row
        if (below) {
            QVERIFY(actions->y() >= text->geometry().bottom());
            QCOMPARE(actions->y() - text->geometry().bottom() - 1, 14);
        } else {
            QVERIFY(actions->x() >= text->geometry().right());
            // Both end on the same bottom line.
            QCOMPARE(actions->geometry().bottom(), text->geometry().bottom());
        }
    }

    void headerWithoutActionsIsOnlyText()
    {
        BvHeader header(QStringLiteral("Gestione"), QStringLiteral("Prima nota"), QStringLiteral("Entrate e uscite"));
        header.resize(600, 150);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        QVERIFY(!header.actionsRow());
        QCOMPARE(header.title(), QStringLiteral("Prima nota"));
    }

    void fullScreenKeepsClearOfInsets()
    {
        auto* child = new QWidget;
        auto* sp = new SchermoPieno(child);
        auto w = windowWith(sp, QSize(500, 900));
        setWindowInsets(w.get(), QMarginsF(4, 30, 12, 20));
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Closed dual screen: side insets kept, 16 on top, nothing at the bottom.
        QTRY_COMPARE(sp->layout()->contentsMargins(), QMargins(4, 16, 12, 0));
        setWindowInsets(w.get(), QMarginsF(4, 30, 8, 20));
        QTRY_COMPARE(sp->layout()->contentsMargins(), QMargins(4, 30, 8, 20));
    }
};

QTEST_MAIN(TestBvLayout)
#include "test_bv_layout.moc"
