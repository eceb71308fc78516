/*
 * Checks with real threads that reserve() on an ISDecodeBudget blocks until the request fits, and
 * that held bytes go back on release, on overwriting and on destruction. A blocked call cannot be
 * seen directly, so a second thread sets an atomic once reserve() returns, and the main thread
 * reads it after a wait and again after the join. Each test builds its own budget, so none depends
 * on another.
 */
#include "ISTestSandbox.h"

#include "platform/ISDecodeBudget.h"

#include <QRandomGenerator>

#include <atomic>
#include <thread>
#include <vector>

// The memory that decodes on many threads may hold at once.
class TestISDecodeBudget : public QObject
{
    Q_OBJECT

private slots:
    void requestWaitsUntilItFits();
    void requestAboveCapacityRunsAlone();
    void largeRequestIsNotOvertaken();
    void manyThreadsStayWithinCapacity();
};

namespace {

// How long a request that must wait is given to show that it does not go through.
constexpr int kWaitMs = 100;

} // namespace

void TestISDecodeBudget::requestWaitsUntilItFits()
{
    ISDecodeBudget budget(100);
    ISDecodeBudget::Reservation held = budget.reserve(60);
    QCOMPARE(budget.inUse(), qint64(60));
    {
        // Fits beside the first.
        const ISDecodeBudget::Reservation small = budget.reserve(40);
        QCOMPARE(budget.inUse(), qint64(100));
    }
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        // 60 + 50 exceeds 100, so this blocks until held is released. The reservation ends with
        // the lambda, so inUse() is 0 after the join.
        const ISDecodeBudget::Reservation more = budget.reserve(50);
        got.store(true);
    });
    QTest::qWait(kWaitMs);
    QVERIFY(!got.load());
    held.release();
    waiter.join();
    QVERIFY(got.load());
    QCOMPARE(budget.inUse(), qint64(0));
}

void TestISDecodeBudget::requestAboveCapacityRunsAlone()
{
    ISDecodeBudget budget(100);
    ISDecodeBudget::Reservation huge = budget.reserve(5000);
    // Cut down to the capacity: 5000 could never fit, and the call would wait for ever.
    QCOMPARE(huge.bytes(), qint64(100));
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        const ISDecodeBudget::Reservation one = budget.reserve(1);
        got.store(true);
    });
    QTest::qWait(kWaitMs);
    QVERIFY(!got.load());
    // Moved, not released: still held.
    ISDecodeBudget::Reservation moved = std::move(huge);
    QTest::qWait(kWaitMs);
    QVERIFY(!got.load());
    moved = ISDecodeBudget::Reservation();
    waiter.join();
    QVERIFY(got.load());
}

void TestISDecodeBudget::largeRequestIsNotOvertaken()
{
    ISDecodeBudget budget(100);
    ISDecodeBudget::Reservation held = budget.reserve(60);
    std::atomic<int> order{0};
    std::atomic<int> largeAt{0};
    std::atomic<int> smallAt{0};
    std::thread large([&] {
        const ISDecodeBudget::Reservation r = budget.reserve(80);
        largeAt.store(++order);
    });
    // Without this wait the small thread might ask first, and its 30 would go through beside the
    // 60.
    QTRY_COMPARE(budget.waiting(), 1);
    // Would fit beside the held 60, but comes after the waiting 80 (and does not fit beside it,
    // so the order of the two is plain).
    std::thread small([&] {
        const ISDecodeBudget::Reservation r = budget.reserve(30);
        smallAt.store(++order);
    });
    QTRY_COMPARE(budget.waiting(), 2);
    QTest::qWait(kWaitMs);
    QCOMPARE(smallAt.load(), 0);
    QCOMPARE(largeAt.load(), 0);
    held.release();
    large.join();
    small.join();
    QCOMPARE(largeAt.load(), 1);
    QCOMPARE(smallAt.load(), 2);
}

void TestISDecodeBudget::manyThreadsStayWithinCapacity()
{
    ISDecodeBudget budget(1000);
    std::atomic<qint64> held{0};
    std::atomic<qint64> most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 12; ++t) {
        threads.emplace_back([&, t] {
            QRandomGenerator random(quint32(t + 1));
            for (int i = 0; i < 200; ++i) {
                const qint64 want = random.bounded(1, 1500);
                const ISDecodeBudget::Reservation r = budget.reserve(want);
                // fetch_add returns the total before the addition, so the own bytes are added
                // again. Requests of 1001 to 1499 are cut down, hence r.bytes() and not want.
                const qint64 now = held.fetch_add(r.bytes()) + r.bytes();
                qint64 seen = most.load();
                // Raises the maximum without a lock: a failed exchange reloads seen, and the loop
                // ends once a larger value stands there.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                // Taken off while r is still held; afterwards, another thread's bytes could be
                // counted on top and exceed 1000 wrongly.
                held.fetch_sub(r.bytes());
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QVERIFY(most.load() <= 1000);
    QVERIFY(most.load() > 0);
    QCOMPARE(budget.inUse(), qint64(0));
}

HF_TEST_MAIN(TestISDecodeBudget, QCoreApplication)
#include "tst_ISDecodeBudget.moc"
