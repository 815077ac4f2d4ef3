/*
 * Checks a serial queue from the outside. Blocks must run one at a time in the order queued, on a
 * single thread that is not the caller's, and sync must return after the work queued ahead of it.
 * Destroying a queue must first run what is still waiting, and calling sync from one of the
 * queue's own blocks must end the process with a message instead of hanging.
 */
#include "Platform/Dispatch/DispatchQueue.h"

#include <future>
#include <gtest/gtest.h>
#include <numeric>
#include <set>

namespace qz {
namespace {

using namespace std::chrono_literals;

TEST(DispatchQueueTest, RunsBlocksInOrderOnItsOwnThread) {
    DispatchQueue queue("test serial queue");
    EXPECT_EQ(queue.label(), "test serial queue");
    EXPECT_FALSE(queue.isCurrent());
    std::vector<int> order;
    std::set<std::thread::id> threads;
    bool allCurrent = true;
    for (int i = 0; i < 100; ++i) {
        queue.async([&, i] {
            order.push_back(i);
            threads.insert(std::this_thread::get_id());
            allCurrent = allCurrent && queue.isCurrent();
        });
    }
    // sync waits for everything queued before it.
    std::size_t seen = 0;
    // Once this returns, the hundred earlier blocks are done, so the plain containers they filled
    // can be read here without a lock.
    queue.sync([&] { seen = order.size(); });
    EXPECT_EQ(seen, 100u);
    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    EXPECT_TRUE(allCurrent);
}

TEST(DispatchQueueTest, DestructionRunsWhatIsQueuedEvenFromItsOwnBlock) {
    std::atomic<int> ran{0};
    {
        DispatchQueue queue("draining queue");
        for (int i = 0; i < 5; ++i) {
            // The sleep keeps blocks pending when the scope closes, so the count reaches 5 only if
            // the destructor waits for them.
            queue.async([&] {
                std::this_thread::sleep_for(5ms);
                ++ran;
            });
        }
    }
    EXPECT_EQ(ran, 5);

    // A block that lets go of the last owner of its queue must neither wait for itself nor lose
    // the blocks after it.
    std::promise<void> finished;
    auto queue = std::make_shared<DispatchQueue>("self-owned queue");
    // The capture is a second owner, and the lambda must be mutable to let go of it.
    queue->async([owner = queue]() mutable { owner.reset(); });
    queue->async([&] { finished.set_value(); });
    queue.reset();
    EXPECT_EQ(finished.get_future().wait_for(5s), std::future_status::ready);
}

TEST(DispatchQueueDeathTest, SyncOnItsOwnQueueIsAProgrammingError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            DispatchQueue queue("deadlocking queue");
            queue.sync([&] { queue.sync([] {}); });
        },
        "Fatal error: DispatchQueue.sync called on its own queue: deadlocking queue");
}

} // namespace
} // namespace qz
