/*
 * Drives an import run on a hand-moved clock and checks what its dialog shows and which outcome it
 * hands back. A test starts a run through `keep`, which stores the outcome in a shared heap slot,
 * then advances the clock and inspects the dialog in between. The timeline has three parts: an
 * eased climb to 92% over 8280 ms, a 350 ms finish to 100%, and a 180 ms hold before the outcome
 * arrives. Success, failure and a dialog destroyed early are told apart by the outcome's value,
 * error text and `annullato()`.
 */
#include "support/ui_test.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "theme/bv_colors.h"
#include "widgets/bv_barra_progresso.h"
#include "widgets/import_progress.h"

#include <QEasingCurve>
#include <QPointer>
#include <QTest>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {
const QStringList kTreSteps = {QStringLiteral("Apro il file…"), QStringLiteral("Leggo la fattura con l'AI…"),
                               QStringLiteral("Registro l'incasso…")};

// Keeps the outcome of a run for the test to look at; on the heap, so that a
// run ending after a failed test writes nowhere it should not.
template <typename T> using Kept = std::shared_ptr<std::optional<ImportOutcome<T>>>;

// Both parameters are taken by value, so they live in the coroutine frame and stay valid however
// long the run is suspended.
template <typename T> QCoro::Task<> keep(QCoro::Task<ImportOutcome<T>> run, Kept<T> into)
{
    *into = co_await std::move(run);
}

// `value` is by value because the caller's temporary string is gone long before the sleep ends.
QCoro::Task<QString> after(std::chrono::milliseconds wait, QString value)
{
    co_await Platform::clock().sleep(wait);
    co_return value;
}

QCoro::Task<QString> failAfter(std::chrono::milliseconds wait)
{
    co_await Platform::clock().sleep(wait);
    throw std::runtime_error("lettura non riuscita");
}

// The expected bar value while the task runs: cubic ease-out scaled to 0.92, with time capped at
// 8280 ms so that it stays flat afterwards. At 1000 ms the time fraction is 0.121, the eased
// fraction about 0.320 and the bar about 0.295.
qreal runningValue(qreal ms)
{
    return 0.92 * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::min(1.0, ms / 8280.0));
}
} // namespace

class TestImportProgress : public QObject
{
    Q_OBJECT
private:
    TestUi::ClockedWindow m_fx;

    // Takes the last overlay open over the window; null when there is none or when that one is of
    // another type.
    ImportProgressDialog* dialog() const
    {
        const auto open = BvOverlay::openOver(m_fx.window.get());
        return open.isEmpty() ? nullptr : qobject_cast<ImportProgressDialog*>(open.last());
    }

private Q_SLOTS:
    void initTestCase() { TestUi::installTheme(); }

    // A failed QVERIFY here makes Qt Test skip the test function, so no test runs without its
    // window.
    void init() { QVERIFY(m_fx.start(QSize(1100, 700))); }
    void cleanup() { m_fx.stop(); }

    void failureRunsTheBarToFullThenHandsBackTheError()
    {
        auto outcome = std::make_shared<std::optional<ImportOutcome<QString>>>();
        auto t = keep(ImportProgress::run<QString>(m_fx.window.get(), QStringLiteral("Importo fattura"), kTreSteps,
                                                   [] { return failAfter(2s); }),
                      outcome);
        ImportProgressDialog* d = dialog();
        QVERIFY(d);
        QCOMPARE(d->progress(), 0.0);
        m_fx.clock->advance(1s);
        QCOMPARE(d->phase(), ImportProgressDialog::Phase::Running);
        QVERIFY(qAbs(d->progress() - runningValue(1000)) < 1e-9);
        m_fx.clock->advance(1s); // the task fails now
        QCOMPARE(d->phase(), ImportProgressDialog::Phase::Finishing);
        // The finish starts from where the bar stood when the task ended, about 0.519 at 2 s, so
        // there is no jump.
        const qreal from = runningValue(2000);
        QVERIFY(qAbs(d->progress() - from) < 1e-9);
        QCOMPARE(d->spinnerColor(), QColor(BvColors::violet));
        // Half of the 350 ms finish covers half of the remaining distance, so this stretch is
        // linear: 0.519 + 0.481 / 2 is about 0.759.
        m_fx.clock->advance(175ms);
        QVERIFY(qAbs(d->progress() - (from + (1 - from) / 2)) < 1e-9);
        m_fx.clock->advance(175ms);
        QCOMPARE(d->progress(), 1.0);
        QCOMPARE(d->percentText(), QStringLiteral("100%"));
        // Green comes with the full bar, even though this task failed; the error is told only by
        // the outcome.
        QCOMPARE(d->spinnerColor(), QColor(BvColors::green));
        // One millisecond short of the 180 ms hold. `settle()` precedes both checks, so the empty
        // slot and the filled one are judged on equal terms.
        m_fx.clock->advance(179ms);
        TestUi::settle();
        QVERIFY(!*outcome);
        m_fx.clock->advance(1ms);
        TestUi::settle();
        QVERIFY(*outcome);
        QVERIFY((*outcome)->failed());
        QVERIFY(!(*outcome)->value);
        QVERIFY(!(*outcome)->annullato());
        QCOMPARE((*outcome)->errorText(), QStringLiteral("lettura non riuscita"));
        // Retried in real time, as the dialog may close a little after the outcome is delivered.
        QTRY_VERIFY(!dialog());
    }

    void longTaskWaitsAt92WithTheLastStep()
    {
        auto outcome = std::make_shared<std::optional<ImportOutcome<QString>>>();
        auto t = keep(ImportProgress::run<QString>(m_fx.window.get(), QStringLiteral("Leggo il bilancio"), kTreSteps,
                                                   [] { return after(20s, QStringLiteral("salvato")); }),
                      outcome);
        ImportProgressDialog* d = dialog();
        m_fx.clock->advance(8280ms);
        QCOMPARE(d->percentText(), QStringLiteral("92%"));
        QCOMPARE(d->stepText(), kTreSteps[2]);
        // 19280 ms in total, far past the climb: the bar must neither creep above 92% nor finish
        // while the task is pending.
        m_fx.clock->advance(11000ms);
        QCOMPARE(d->percentText(), QStringLiteral("92%"));
        QCOMPARE(d->stepText(), kTreSteps[2]);
        QCOMPARE(d->phase(), ImportProgressDialog::Phase::Running);
        m_fx.clock->advance(720ms); // 20 s: done
        m_fx.clock->advance(350ms);
        m_fx.clock->advance(180ms);
        TestUi::settle();
        QVERIFY(*outcome);
        QCOMPARE((*outcome)->value, std::optional<QString>(QStringLiteral("salvato")));
        QVERIFY(!(*outcome)->failed());
    }

    void anInstantTaskStillShowsFor530ms()
    {
        auto outcome = std::make_shared<std::optional<ImportOutcome<int>>>();
        // The task never suspends, so its result is ready at once; the dialog must still open and
        // last 350 + 180 ms. The empty step list must give an empty label.
        auto t = keep(ImportProgress::run<int>(m_fx.window.get(), QStringLiteral("Sincronizzo Fatture in Cloud"), {},
                                               []() -> QCoro::Task<int> { co_return 7; }),
                      outcome);
        QVERIFY(dialog());
        QCOMPARE(dialog()->stepText(), QString());
        // The clock is moved one wait at a time, as real time would pass.
        m_fx.clock->advance(350ms);
        m_fx.clock->advance(179ms);
        TestUi::settle();
        QVERIFY(!*outcome);
        m_fx.clock->advance(1ms);
        TestUi::settle();
        QVERIFY(*outcome);
        QCOMPARE((*outcome)->value, std::optional<int>(7));
    }

    // The rows agree with value times steps, rounded down and capped at the last index: 0.34 * 3 =
    // 1.02 gives 1, while 1.0 * 3 = 3 is capped to 2.
    void stepLabels_data()
    {
        QTest::addColumn<qreal>("value");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("index");
        QTest::newRow("two, under half") << 0.49 << 2 << 0;
        QTest::newRow("two, at half") << 0.5 << 2 << 1;
        QTest::newRow("three, at a third") << 0.34 << 3 << 1;
        QTest::newRow("three, at two thirds") << 0.67 << 3 << 2;
        QTest::newRow("three, full") << 1.0 << 3 << 2;
        QTest::newRow("one, throughout") << 0.99 << 1 << 0;
    }
    void stepLabels()
    {
        QFETCH(qreal, value);
        QFETCH(int, steps);
        QFETCH(int, index);
        const QStringList list = kTreSteps.mid(0, steps);
        QCOMPARE(ImportProgressDialog::stepLabel(value, list), list[index]);
        QCOMPARE(ImportProgressDialog::stepLabel(value, {}), QString());
    }

    void percentRoundsHalvesUp()
    {
        QCOMPARE(ImportProgressDialog::percentLabel(0.92), QStringLiteral("92%"));
        // 92.5 is the deciding case: rounding half to even would give 92.
        QCOMPARE(ImportProgressDialog::percentLabel(0.925), QStringLiteral("93%"));
        QCOMPARE(ImportProgressDialog::percentLabel(0.0), QStringLiteral("0%"));
    }

    void neitherEscapeNorATapOutsideCloseItWhileRunning()
    {
        auto outcome = std::make_shared<std::optional<ImportOutcome<QString>>>();
        auto t = keep(ImportProgress::run<QString>(m_fx.window.get(), QStringLiteral("Importo F24"),
                                                   kTreSteps.mid(0, 2),
                                                   [] { return after(3s, QStringLiteral("F24 letto")); }),
                      outcome);
        ImportProgressDialog* d = dialog();
        QTest::keyClick(d, Qt::Key_Escape);
        // Escape goes to the focused widget as well, since a child holding the focus could handle
        // the key differently from the dialog.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Escape);
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5));
        TestUi::settle();
        // Compared before `d` is used again, so a dialog that did close fails here instead of
        // being dereferenced.
        QCOMPARE(dialog(), d);
        QVERIFY(d->isVisible());
        m_fx.clock->advance(3s);
        m_fx.clock->advance(350ms);
        m_fx.clock->advance(180ms);
        TestUi::settle();
        QVERIFY(*outcome);
        // A success is reported as one, never as "annullato".
        QCOMPARE((*outcome)->value, std::optional<QString>(QStringLiteral("F24 letto")));
    }

    void aDialogGoneBeforeTheEndGivesAnnullatoAndDropsTheResult()
    {
        auto outcome = std::make_shared<std::optional<ImportOutcome<QString>>>();
        int finished = 0;
        // This lambda is itself a coroutine and reaches `finished` through its closure, so the
        // closure must outlive the 5 s sleep, even with the dialog gone.
        auto t = keep(ImportProgress::run<QString>(m_fx.window.get(), QStringLiteral("Leggo lo scontrino"),
                                                   kTreSteps.mid(0, 2),
                                                   [&finished]() -> QCoro::Task<QString> {
                                                       co_await Platform::clock().sleep(5s);
                                                       ++finished;
                                                       co_return QStringLiteral("12,50");
                                                   }),
                      outcome);
        m_fx.clock->advance(1s);
        m_fx.window.reset(); // the window goes, and its dialog with it
        TestUi::settle();
        QVERIFY(*outcome);
        QVERIFY((*outcome)->annullato());
        QCOMPARE((*outcome)->errorText(), QStringLiteral("annullato"));
        QVERIFY(!(*outcome)->value);
        m_fx.clock->advance(5s); // the task still ends; nobody hears of it
        TestUi::settle();
        QCOMPARE(finished, 1);
        // Checked again after the task has ended: its late result must not replace the outcome
        // already handed over.
        QVERIFY((*outcome)->annullato());
    }

    void barAndTextsFollowTheClock()
    {
        auto outcome = std::make_shared<std::optional<ImportOutcome<QString>>>();
        auto t = keep(ImportProgress::run<QString>(m_fx.window.get(), QStringLiteral("Importo fattura"), kTreSteps,
                                                   [] { return after(30s, QString()); }),
                      outcome);
        ImportProgressDialog* d = dialog();
        m_fx.clock->advance(3s);
        auto* bar = d->findChild<BvBarraProgresso*>();
        // The clock stands at 3 s while this retries, so the bar may catch up late but the
        // expected value does not move.
        QTRY_VERIFY(qAbs(bar->value() - runningValue(3000)) < 1e-9);
        QVERIFY(d->panel()->x() >= 32);
        QVERIFY(d->panel()->geometry().right() <= m_fx.window->width() - 32);
        // Stops with the 30 s task still pending. `cleanup()` calls `stop()` once more, so it has
        // to bear a second call.
        m_fx.stop();
        QVERIFY(*outcome && (*outcome)->annullato());
    }
};

// The moc include has to follow the class, because a `Q_OBJECT` class defined in a .cpp file needs
// its generated code in the same translation unit.
QTEST_MAIN(TestImportProgress)
#include "test_import_progress.moc"
