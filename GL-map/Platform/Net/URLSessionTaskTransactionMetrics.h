#pragma once

#include "Platform/Net/HTTPURLResponse.h"
#include "Platform/Net/URLRequest.h"

#include <chrono>
#include <optional>
#include <string>

namespace qz {

// One attempt to answer a task's request: from the local cache, or over the network (redirects
// followed within the one attempt).
struct URLSessionTaskTransactionMetrics {
    enum class ResourceFetchType { unknown, networkLoad, localCache };

    explicit URLSessionTaskTransactionMetrics(URLRequest request) : request(std::move(request)) {}

    URLRequest request;
    std::optional<HTTPURLResponse> response;
    ResourceFetchType resourceFetchType = ResourceFetchType::unknown;
    std::optional<std::chrono::system_clock::time_point> fetchStartDate;
    std::optional<std::chrono::system_clock::time_point> responseEndDate;
    // "http/1.1", "h2"; empty for a local cache answer.
    std::string networkProtocolName;
    bool isReusedConnection = false;
};

} // namespace qz
