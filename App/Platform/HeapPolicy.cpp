#include "Platform/HeapPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorza {

HeapPolicy::HeapPolicy() {
    fixThresholds();
    timer_.setInterval(TRIM_PERIOD);
    QObject::connect(&timer_, &QTimer::timeout, &HeapPolicy::trim);
    timer_.start();
}

bool HeapPolicy::fixThresholds() {
#if defined(__GLIBC__)
    // Setting either one stops the library from raising both as large blocks are freed.
    return mallopt(M_MMAP_THRESHOLD, static_cast<int>(MMAP_THRESHOLD)) == 1 &&
           mallopt(M_TRIM_THRESHOLD, static_cast<int>(TRIM_THRESHOLD)) == 1;
#else
    return false;
#endif
}

void HeapPolicy::trim() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace quorza
