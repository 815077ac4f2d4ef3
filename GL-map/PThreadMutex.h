#pragma once

#include "ScopedMutex.h"

#include <pthread.h>

namespace qz {

enum class PThreadMutexType { normal, recursive };

// A POSIX mutex: the lock every engine component uses for state shared with background work.
class PThreadMutex : public RawMutex<PThreadMutex> {
public:
    using Primitive = pthread_mutex_t;

    explicit PThreadMutex(PThreadMutexType type = PThreadMutexType::normal);
    ~PThreadMutex();
    PThreadMutex(const PThreadMutex &) = delete;
    PThreadMutex &operator=(const PThreadMutex &) = delete;

    Primitive &unsafeMutex() { return unsafeMutex_; }
    void unbalancedLock();
    bool unbalancedTryLock();
    void unbalancedUnlock();

private:
    Primitive unsafeMutex_;
};

} // namespace qz
