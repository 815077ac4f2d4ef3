/*
 * Wraps a pthread mutex whose kind is chosen at construction; failures while setting it up are
 * fatal. The lock and unlock calls must be paired by the caller, and the mutex must be unlocked
 * when it is destroyed.
 */
#include "PThreadMutex.h"

#include "Support/Log.h"

namespace qz {

PThreadMutex::PThreadMutex(PThreadMutexType type) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        qzFatalError("Failed to initialize pthread mutex attributes");
    const int kind = type == PThreadMutexType::recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_NORMAL;
    if (pthread_mutexattr_settype(&attributes, kind) != 0)
        qzFatalError("Failed to set pthread mutex type");
    if (pthread_mutex_init(&unsafeMutex_, &attributes) != 0)
        qzFatalError("Failed to initialize pthread mutex");
    // The attributes matter only during initialisation; destroying them leaves the mutex
    // unaffected.
    pthread_mutexattr_destroy(&attributes);
}

PThreadMutex::~PThreadMutex() {
    pthread_mutex_destroy(&unsafeMutex_);
}

void PThreadMutex::unbalancedLock() {
    pthread_mutex_lock(&unsafeMutex_);
}

bool PThreadMutex::unbalancedTryLock() {
    // Any non-zero result counts as not acquired, whether the mutex is busy or the call failed.
    return pthread_mutex_trylock(&unsafeMutex_) == 0;
}

void PThreadMutex::unbalancedUnlock() {
    pthread_mutex_unlock(&unsafeMutex_);
}

} // namespace qz
