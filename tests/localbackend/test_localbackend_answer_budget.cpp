#include "localbackend/answer_budget.h"
#include "localbackend/answer_body.h"
#include "localbackend/answer_cache.h"
#include "localbackend/api_error.h"

#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// The room answers take while they are made and until they are sent: one
// answer larger than the bound is still made alone, one that finds the budget
// full waits for room and goes on once it comes, else is refused.
class TestLocalBackendAnswerBudget : public QObject
{
    Q_OBJECT
private:
    static constexpr qsizetype mb = 1024 * 1024;

    static QByteArray answerOf(qsizetype bytes) { return QByteArray(bytes, Qt::Uninitialized); }

private Q_SLOTS:
    void aLoneAnswerLargerThanTheBoundIsMade()
    {
        const QByteArray answer = answerOf(2 * AnswerBudget::unsentBound);
        AnswerRoom year;
        year.growTo(answer.size());
        year.made(answer);
        // Counted once, however many clients are sent it.
        AnswerBudget::hold(answer);
        AnswerBudget::hold(answer);
        QCOMPARE(AnswerBudget::unsentBytes(), answer.size());
        AnswerBudget::release(answer);
        AnswerBudget::release(answer);
    }

    // A large company's year: the issued invoices' answer and the register's, kept while
    // both are still being sent. The bytes of an answer kept and not yet sent are one
    // memory, counted once: neither pushes the other out, and the next write finds both
    // to make its answers from.
    void answersKeptWhileTheyAreSentAreCountedOnce()
    {
        AnswerCache cache;
        std::vector<std::unique_ptr<AnswerRoom>> inViaggio;
        const auto fai = [&inViaggio](qsizetype bytes) {
            return [&inViaggio, bytes](const AnswerCache::Answer*, quint64) {
                auto room = std::make_unique<AnswerRoom>();
                std::shared_ptr<const AnswerBody> body = AnswerBody::of(answerOf(bytes));
                room->made(*body);
                inViaggio.push_back(std::move(room));
                return AnswerCache::Answer{body, std::make_shared<AnswerEntries>()};
            };
        };
        const QByteArray emesse("fatture_emesse\n{}"), registro("fatture\n{}");
        const std::shared_ptr<const AnswerBody> a = cache.answer(emesse, 1, fai(145 * mb));
        const std::shared_ptr<const AnswerBody> b = cache.answer(registro, 1, fai(70 * mb));
        QCOMPARE(AnswerBudget::unsentBytes(), 215 * mb);
        QCOMPARE(cache.keptAt(emesse, 1).get(), a.get());
        QCOMPARE(cache.keptAt(registro, 1).get(), b.get());
        inViaggio.clear();
        QCOMPARE(AnswerBudget::unsentBytes(), 0);
    }

    void smallAnswersNeverWait()
    {
        AnswerRoom first;
        first.growTo(AnswerBudget::unsentBound);
        AnswerRoom small;
        small.growTo(mb);
        QCOMPARE(AnswerBudget::unsentBytes(), AnswerBudget::unsentBound + mb);
    }

    void aFirstMegabyteTakesNoTurnFromTheOldest()
    {
        AnswerRoom oldest;
        oldest.growTo(AnswerBudget::unsentBound);
        AnswerRoom small;
        small.growTo(mb);
        // The oldest goes on past the bound at once: the small one's free start did not take its turn.
        oldest.growTo(AnswerBudget::unsentBound + 16 * mb);
        QCOMPARE(AnswerBudget::unsentBytes(), AnswerBudget::unsentBound + 17 * mb);
    }

    void anAnswerWaitsForRoomAndGoesOnWhenItComes()
    {
        auto first = std::make_unique<AnswerRoom>();
        first->growTo(AnswerBudget::unsentBound - 4 * mb);
        std::atomic<bool> grown = false;
        std::thread maker([&] {
            AnswerRoom next;
            next.growTo(16 * mb);
            grown = true;
        });
        QVERIFY(QTest::qWaitFor([] { return AnswerBudget::pressed(); }, 5000));
        QVERIFY(!grown);
        // Its client gone, the first answer lets its room go.
        first.reset();
        maker.join();
        QVERIFY(grown);
        QVERIFY(!AnswerBudget::pressed());
        QCOMPARE(AnswerBudget::unsentBytes(), 0);
    }

    void anAnswerFindingNoRoomIsRefused()
    {
        // The oldest answer has gone past the bound: the next one waits for it.
        AnswerRoom first;
        first.growTo(AnswerBudget::unsentBound + mb);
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
        QCOMPARE(AnswerBudget::unsentBytes(), AnswerBudget::unsentBound + mb);
    }

    void partsMadeSideBySideGrowOneRoom()
    {
        // An answer's parts, each on a thread of its own, count in its one room:
        // every byte once, and the oldest answer's parts all go past the bound.
        AnswerRoom year;
        std::vector<std::thread> parts;
        for (int i = 0; i < 4; ++i) {
            parts.emplace_back([&] {
                for (int k = 0; k < 32; ++k)
                    year.growBy(mb);
            });
        }
        for (std::thread& part : parts)
            part.join();
        QCOMPARE(year.bytes(), 128 * mb);
        QCOMPARE(AnswerBudget::unsentBytes(), 128 * mb);
        const QByteArray answer = answerOf(100 * mb);
        year.made(answer);
        QCOMPARE(AnswerBudget::unsentBytes(), answer.size());
    }
};

QTEST_GUILESS_MAIN(TestLocalBackendAnswerBudget)
#include "test_localbackend_answer_budget.moc"
