/*
 * Runs one set of tests over both lock classes, then checks reentry on the pthread mutex alone.
 * sync() and trySync() are covered for results, contention and exceptions, and the unbalanced
 * calls hold or probe the lock by hand.
 */
#include "PThreadMutex.h"
#include "UnfairLock.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qz {
namespace {

static_assert(ScopedMutex<PThreadMutex>);
static_assert(ScopedMutex<UnfairLock>);

template <class Lock>
struct LockTest : testing::Test {};
using LockTypes = testing::Types<PThreadMutex, UnfairLock>;
TYPED_TEST_SUITE(LockTest, LockTypes);

TYPED_TEST(LockTest, SyncSerialisesAndReturnsTheResult) {
    TypeParam lock;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
                lock.sync([&] { ++counter; });
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_EQ(lock.sync([] { return 42; }), 42);
}

TYPED_TEST(LockTest, TrySyncRunsOnlyWhenFree) {
    TypeParam lock;
    EXPECT_EQ(lock.trySync([] { return 7; }), std::optional<int>(7));
    lock.unbalancedLock();
    // A second thread makes the attempt, so reentrancy plays no part in the result.
    std::thread other([&] {
        EXPECT_EQ(lock.trySync([] { return 7; }), std::nullopt);
        EXPECT_FALSE(lock.trySync([] {}));
    });
    other.join();
    lock.unbalancedUnlock();
    EXPECT_TRUE(lock.trySync([] {}));
}

TYPED_TEST(LockTest, ThrowingClosureReleasesTheLock) {
    TypeParam lock;
    // The return type is spelled out because a lambda that only throws would deduce void.
    EXPECT_THROW(lock.sync([]() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
    EXPECT_TRUE(lock.unbalancedTryLock());
    lock.unbalancedUnlock();
}

TEST(PThreadMutexTest, RecursiveMutexReenters) {
    PThreadMutex mutex(PThreadMutexType::recursive);
    // Three levels on one thread; value_or(0) turns a refused innermost try into a wrong depth.
    const int depth =
        mutex.sync([&] { return mutex.sync([&] { return mutex.trySync([] { return 3; }).value_or(0); }); });
    EXPECT_EQ(depth, 3);
}

TEST(PThreadMutexTest, NormalMutexIsNotReentrantForTry) {
    PThreadMutex mutex;
    // Uses a try because a nested sync() could wait on itself for good.
    mutex.sync([&] { EXPECT_EQ(mutex.trySync([] { return 1; }), std::nullopt); });
}

} // namespace
} // namespace qz
