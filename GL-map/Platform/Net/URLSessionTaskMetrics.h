#pragma once

#include "Platform/Net/URLSessionTaskTransactionMetrics.h"

#include <chrono>
#include <vector>

namespace qz {

// What a finished task took. A task cancelled before it reached the network or the cache has no
// transactions.
struct URLSessionTaskMetrics {
    std::vector<URLSessionTaskTransactionMetrics> transactionMetrics;
    // From resume() to completion.
    std::chrono::system_clock::time_point taskStartDate;
    std::chrono::system_clock::time_point taskEndDate;
    int redirectCount = 0;
};

} // namespace qz
