#include "localbackend/answer_budget.h"
#include "localbackend/api_error.h"

#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

// The room answers take while they are made and until they are sent: one
// answer larger than the bound is still made alone, one that finds the budget
// full waits for room and goes on once it comes, else is refused.
class TestLocalBackendAnswerBudget : public QObject
{
    Q_OBJECT
private:
    static constexpr qsizetype mb = 1024 * 1024;

private Q_SLOTS:
    void aLoneAnswerLargerThanTheBoundIsMade()
    {
        AnswerRoom year;
        year.growTo(2 * AnswerBudget::unsentBound);
        year.made(2 * AnswerBudget::unsentBound);
        QCOMPARE(AnswerBudget::unsentBytes(), 2 * AnswerBudget::unsentBound);
    }

    void smallAnswersNeverWait()
    {
        AnswerRoom unread;
        unread.growTo(AnswerBudget::unsentBound);
        unread.made(AnswerBudget::unsentBound);
        AnswerRoom small;
        small.growTo(mb);
        QCOMPARE(AnswerBudget::unsentBytes(), AnswerBudget::unsentBound + mb);
    }

    void anAnswerWaitsForRoomAndGoesOnWhenItComes()
    {
        auto unread = std::make_unique<AnswerRoom>();
        unread->growTo(AnswerBudget::unsentBound - 4 * mb);
        unread->made(AnswerBudget::unsentBound - 4 * mb);
        std::atomic<bool> grown = false;
        std::thread maker([&] {
            AnswerRoom next;
            next.growTo(16 * mb);
            grown = true;
        });
        QVERIFY(QTest::qWaitFor([] { return AnswerBudget::pressed(); }, 5000));
        QVERIFY(!grown);
        // Its client gone, the unread answer lets its room go.
        unread.reset();
        maker.join();
        QVERIFY(grown);
        QVERIFY(!AnswerBudget::pressed());
        QCOMPARE(AnswerBudget::unsentBytes(), 0);
    }

    void anAnswerFindingNoRoomIsRefused()
    {
        AnswerRoom unread;
        unread.growTo(AnswerBudget::unsentBound);
        unread.made(AnswerBudget::unsentBound);
        AnswerRoom next;
        try {
            next.growTo(16 * mb);
            QFAIL("the answer was given room over the bound");
        } catch (const ApiError& e) {
            QCOMPARE(e.httpStatus(), 503);
            QCOMPARE(e.status(), QStringLiteral("UNAVAILABLE"));
            QVERIFY(e.message().contains(QStringLiteral("riprova")));
        }
        QCOMPARE(next.bytes(), 0);
        // Nothing is left waiting behind the refusal.
        QVERIFY(!AnswerBudget::pressed());
    }
};

QTEST_GUILESS_MAIN(TestLocalBackendAnswerBudget)
#include "test_localbackend_answer_budget.moc"
