/*
 * Checks a rail of action buttons by its laid-out geometry: when it scrolls, which button lies
 * lowest, how badges shift the buttons and where the rail sits on a page. The geometry slots show
 * a window, wait until it is exposed and only then read positions, since the layout may not have
 * run earlier. Each slot ending in _data feeds its rows to the slot of the same name.
 */
#include "support/ui_test.h"
#include "utils/foldable.h"
#include "widgets/duo_action_rail.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {
QList<DuoRailAction> actions(int n, bool badges = false)
{
    // The first action is the primary one. With badges on, action i carries i + 1; otherwise the
    // field is nullopt, which is not the same as a count of 0.
    QList<DuoRailAction> list;
    for (int i = 0; i < n; ++i)
        list << DuoRailAction{"add", QStringLiteral("Azione %1").arg(i), [] {}, i == 0,
                              badges ? std::optional<int>(i + 1) : std::nullopt};
    return list;
}
} // namespace

class TestDuoRail : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestUi::installTheme(); }

    void railScrollsWhenTallerThanItsShare_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<bool>("scrolls");
        // The rows sit on either side of the point where 62% of the window height meets the needed
        // height: 554 * 0.62 = 343.48 falls short of 344, 555 * 0.62 = 344.1 is enough. For one
        // button, 90 gives 55.8 and 91 gives 56.42.
        QTest::newRow("five in 554") << 5 << 554 << true;
        QTest::newRow("five in 555") << 5 << 555 << false;
        QTest::newRow("one in 90") << 1 << 90 << true;
        QTest::newRow("one in 91") << 1 << 91 << false;
    }
    void railScrollsWhenTallerThanItsShare()
    {
        QFETCH(int, count);
        QFETCH(int, windowHeight);
        QFETCH(bool, scrolls);
        QCOMPARE(DuoActionRail::neededHeight(5), 344.0);
        QWidget window;
        window.resize(400, windowHeight);
        auto* rail = new DuoActionRail(actions(count), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(rail->scrolls(), scrolls);
        if (scrolls) {
            // int() cuts the fraction off, so 554 expects 343 and 90 expects 55.
            QCOMPARE(rail->height(), int(windowHeight * 0.62));
            // It starts at the bottom, where the first action is.
            QScrollBar* bar = rail->scrollArea()->verticalScrollBar();
            QVERIFY(bar->maximum() > 0);
            QCOMPARE(bar->value(), bar->maximum());
        } else {
            QCOMPARE(rail->height(), int(DuoActionRail::neededHeight(count)));
        }
    }

    void firstActionIsTheLowestButton()
    {
        QWidget window;
        window.resize(400, 900);
        auto* rail = new DuoActionRail(actions(3), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto b = rail->buttons();
        QVERIFY(b[0]->y() > b[1]->y());
        QVERIFY(b[1]->y() > b[2]->y());
        QCOMPARE(b[0]->y() - b[1]->y(), DuoRailButton::kSize + DuoActionRail::kGap);
        QVERIFY(b[0]->isPrimary());
        QCOMPARE(b[0]->size(), QSize(56, 56));
    }

    void badgeText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QStringLiteral("0");
        QTest::newRow("7") << 7 << QStringLiteral("7");
        QTest::newRow("999") << 999 << QStringLiteral("999");
        // 999 is the last count written out; from 1000 on the text stays the same.
        QTest::newRow("1000") << 1000 << QStringLiteral("999+");
        QTest::newRow("25000") << 25000 << QStringLiteral("999+");
    }
    void badgeText()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        DuoRailButton button(DuoRailAction{"inbox", QStringLiteral("Da leggere"), {}, false, count});
        QCOMPARE(button.badgeText(), text);
        QVERIFY(button.badge()->width() >= 24);
    }

    void badgesMoveTheButtonsInButNotUp()
    {
        QWidget window;
        window.resize(400, 900);
        auto* plain = new DuoActionRail(actions(2, false), &window);
        auto* badged = new DuoActionRail(actions(2, true), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto lowest = [](DuoActionRail* r) {
            DuoRailButton* b = r->buttons().first();
            return QRect(b->mapTo(r, QPoint(0, 0)), b->size());
        };
        // QRect::right() is left + width - 1, so a button flush with the rail's edge leaves 1 and
        // not 0. With badges, 8 px more are kept free.
        QCOMPARE(plain->width() - lowest(plain).right(), 1);
        QCOMPARE(badged->width() - lowest(badged).right(), 1 + 8);
        QCOMPARE(plain->height() - lowest(plain).bottom(), badged->height() - lowest(badged).bottom());
        // The badge: top 6 above the circle, right edge 8 beyond it.
        DuoRailButton* b = badged->buttons().first();
        QCOMPARE(b->badge()->geometry().top(), b->geometry().top() - 6);
        QCOMPARE(b->badge()->geometry().right(), b->geometry().right() + 8);
    }

    void disabledButtonIgnoresTapsButKeepsItsTooltip()
    {
        int taps = 0;
        DuoRailButton enabled(DuoRailAction{"add", QStringLiteral("Nuovo cliente"), [&] { ++taps; }, true, {}});
        // The empty callback is what makes this button count as disabled; the primary flag and the
        // badge don't change that.
        DuoRailButton disabled(DuoRailAction{"delete", QStringLiteral("Elimina"), {}, true, 3});
        enabled.show();
        disabled.show();
        QVERIFY(QTest::qWaitForWindowExposed(&disabled));
        QTest::mouseClick(&enabled, Qt::LeftButton);
        QTest::mouseClick(&disabled, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QVERIFY(disabled.isEnabled()); // a disabled widget would show no tooltip
        QCOMPARE(disabled.toolTip(), QStringLiteral("Elimina"));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&disabled);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Elimina"));
        // Screen readers learn of the disabled state here, although isEnabled() stays true.
        QVERIFY(a->state().disabled);
        QVERIFY(!QAccessible::queryAccessibleInterface(&enabled)->state().disabled);
    }

    void fabSlotSitsAboveTheBottomInset()
    {
        // x = 500 - 64 - 16 = 420 and y = 900 - 200 - 16 - 20 = 664: a margin of 16 both ways,
        // with the inset taken off y only.
        QCOMPARE(DuoRailFabLocation::getOffset(QSizeF(500, 900), QSizeF(64, 200), 20), QPointF(420, 664));
        QWidget page;
        page.resize(500, 900);
        setWindowInsets(&page, QMarginsF(0, 0, 12, 24));
        auto* rail = new DuoActionRail(actions(2));
        DuoRailFabLocation::place(&page, rail);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Polls, because the placement may settle after exposure; the checks below rely on it. The
        // right inset of 12 is not in the sum: the right edge is 483, while the bottom edge, 859,
        // does leave out its 24.
        QTRY_COMPARE(rail->geometry().right(), 500 - 16 - 1);
        QCOMPARE(rail->geometry().bottom(), 900 - 16 - 24 - 1);
        QVERIFY(isDuoClosedView(rail));
    }
};

QTEST_MAIN(TestDuoRail)
#include "test_duo_rail.moc"
