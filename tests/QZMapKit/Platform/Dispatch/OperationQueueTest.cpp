/*
 * Tests a concurrent operation queue in three respects: the limit on how many operations run
 * together, the effect of cancelling on waiting and running operations, and the ban on adding one
 * operation twice. The tests observe the queue through atomics written by the operations and
 * always wait for the queue with a timeout, so a stuck queue fails the test and does not hang it.
 */
#include "Platform/Dispatch/OperationQueue.h"

#include "Platform/Dispatch/BlockOperation.h"

#include <future>
#include <gtest/gtest.h>

namespace qz {
namespace {

using namespace std::chrono_literals;

TEST(OperationQueueTest, RunsAtMostTheAllowedNumberAtOnce) {
    struct Case {
        int limit;
        int expectedPeak;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {6, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        OperationQueue queue("limited");
        queue.setMaxConcurrentOperationCount(c.limit);
        std::atomic<int> running{0}, peak{0}, finished{0};
        // Twelve operations are twice the highest limit, so each case has enough work to reach its
        // expected peak.
        for (int i = 0; i < 12; ++i) {
            queue.addOperation([&] {
                int now = ++running;
                int seen = peak;
                // Raises the peak to now without a lock. A failed exchange reloads seen, so the
                // loop ends when this thread has stored its value or another has stored one at
                // least as high.
                while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(20ms);
                --running;
                ++finished;
            });
        }
        ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(10s));
        EXPECT_EQ(finished, 12);
        EXPECT_EQ(peak, c.expectedPeak);
        EXPECT_EQ(queue.operationCount(), 0u);
    }
}

TEST(OperationQueueTest, CancellingSkipsWaitingOperationsAndTellsRunningOnes) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::promise<void> started;
    std::atomic<bool> sawCancel{false};
    auto first = queue.addOperation([&](const Operation &operation) {
        started.set_value();
        // Polls for the cancel for at most about 500 × 10 ms = 5 s, so a lost cancel ends in a
        // failed check and not in an endless operation.
        for (int i = 0; i < 500 && !operation.isCancelled(); ++i)
            std::this_thread::sleep_for(10ms);
        sawCancel = operation.isCancelled();
    });
    std::atomic<int> laterRuns{0};
    std::vector<std::shared_ptr<Operation>> later;
    for (int i = 0; i < 3; ++i)
        later.push_back(queue.addOperation([&] { ++laterRuns; }));
    // The cancel must find the first operation running. Cancelled earlier, it might be skipped
    // like the waiting ones and sawCancel would stay false.
    ASSERT_EQ(started.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(first->isExecuting());
    queue.cancelAllOperations();
    ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(5s));
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(laterRuns, 0);
    for (const auto &operation : later)
        EXPECT_TRUE(operation->isCancelled() && operation->isFinished());

    // The queue goes on with operations added after the cancel.
    auto next = queue.addOperation([&] { ++laterRuns; });
    ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(5s));
    EXPECT_EQ(laterRuns, 1);
    EXPECT_TRUE(next->isFinished() && !next->isCancelled());
}

TEST(OperationQueueDeathTest, AddingAnOperationTwiceIsAProgrammingError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            OperationQueue queue;
            auto operation = std::make_shared<BlockOperation>([] {});
            queue.addOperation(operation);
            queue.addOperation(operation);
        },
        "Fatal error: OperationQueue.addOperation: the operation is missing or was already added to a queue");
}

} // namespace
} // namespace qz
