#pragma once

#include "ScopedMutex.h"

#include <atomic>

namespace qz {

// A small non-recursive lock with no fairness guarantee: a waiter sleeps on the flag and whoever
// wakes first takes it. Cheaper than a mutex for very short critical sections.
class UnfairLock : public RawMutex<UnfairLock> {
public:
    using Primitive = std::atomic<bool>;

    UnfairLock() = default;
    UnfairLock(const UnfairLock &) = delete;
    UnfairLock &operator=(const UnfairLock &) = delete;

    Primitive &unsafeMutex() { return unsafeMutex_; }
    void unbalancedLock();
    bool unbalancedTryLock();
    void unbalancedUnlock();

private:
    Primitive unsafeMutex_{false};
};

} // namespace qz
