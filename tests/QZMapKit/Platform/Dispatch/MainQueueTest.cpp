/*
 * Exercises the process-wide main queue and the run loop that drives it without a window. Work
 * posted from any thread waits until the main thread drains the queue, while sync called on the
 * main thread runs its block at once. The queue is shared by these tests, so each must leave no
 * blocks or handlers behind.
 */
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/HeadlessRunLoop.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace qz {
namespace {

TEST(MainQueueTest, SyncRunsInlineOnTheMainThreadAndWaitsElsewhere) {
    MainQueue &queue = MainQueue::shared();
    ASSERT_TRUE(queue.isMainThread());
    int ran = 0;
    queue.sync([&] { ++ran; });
    EXPECT_EQ(ran, 1);

    std::atomic<bool> workerOnMain{true};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        workerOnMain = queue.isMainThread();
        queue.sync([&] { ran += 10; });
        finished = true;
    });
    // The worker is blocked in sync until this thread drains, so joining it without this loop
    // would deadlock.
    while (!finished) {
        queue.waitForWork(std::chrono::milliseconds(5));
        queue.drain();
    }
    worker.join();
    EXPECT_FALSE(workerOnMain);
    EXPECT_EQ(ran, 11);
}

TEST(MainQueueTest, AsyncRunsInOrderOnDrainAndWakesTheHost) {
    MainQueue &queue = MainQueue::shared();
    // Clears leftovers of other tests, which would spoil the count of 2 below.
    queue.drain();
    std::atomic<int> wakeUps{0};
    queue.setWakeUpHandler([&] { ++wakeUps; });
    std::string order;
    queue.async([&] { order += "a"; });
    queue.async([&] { order += "b"; });
    EXPECT_EQ(order, "");
    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_EQ(order, "ab");
    EXPECT_EQ(wakeUps, 2);
    // The handler refers to a local counter and must be gone before that counter is.
    queue.setWakeUpHandler(nullptr);
}

TEST(HeadlessRunLoopTest, TicksWithTheFixedStepAndDrainsTheQueue) {
    HeadlessRunLoop loop(30);
    int ticks = 0;
    double total = 0;
    bool drained = false;
    MainQueue::shared().async([&] { drained = true; });
    loop.run(
        6,
        [&](double dt) {
            ++ticks;
            total += dt;
            EXPECT_TRUE(drained);
        },
        false);
    EXPECT_EQ(ticks, 6);
    EXPECT_NEAR(total, 6.0 / 30, 1e-12);
}

} // namespace
} // namespace qz
