/*
 * Whoever swaps true in and gets false back owns the lock; others sleep and retry.
 */
#include "UnfairLock.h"

namespace qz {

void UnfairLock::unbalancedLock() {
    while (unsafeMutex_.exchange(true, std::memory_order_acquire))
        unsafeMutex_.wait(true, std::memory_order_relaxed);
}

bool UnfairLock::unbalancedTryLock() {
    return !unsafeMutex_.exchange(true, std::memory_order_acquire);
}

void UnfairLock::unbalancedUnlock() {
    // Cleared before the wake, or the woken thread could find true and sleep again.
    unsafeMutex_.store(false, std::memory_order_release);
    unsafeMutex_.notify_one();
}

} // namespace qz
