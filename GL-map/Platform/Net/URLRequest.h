#pragma once

#include "Platform/Net/HTTPHeaderFields.h"
#include "Platform/Net/URL.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz {

struct URLRequest {
    enum class CachePolicy {
        // The session's policy; by itself: a stored response while it is fresh by its
        // Cache-Control max-age or Expires, otherwise the network.
        useProtocolCachePolicy,
        // Always the network; the response is still stored.
        reloadIgnoringLocalCacheData,
        // A stored response of any age, otherwise the network.
        returnCacheDataElseLoad,
    };

    static constexpr double DEFAULT_TIMEOUT_INTERVAL = 60.0;

    explicit URLRequest(URL url, CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy,
                        double timeoutInterval = DEFAULT_TIMEOUT_INTERVAL)
        : url(std::move(url)), cachePolicy(cachePolicy), timeoutInterval(timeoutInterval) {}

    std::optional<std::string> value(std::string_view forHTTPHeaderField) const {
        return allHTTPHeaderFields.value(forHTTPHeaderField);
    }
    void setValue(std::string value, std::string_view forHTTPHeaderField) {
        allHTTPHeaderFields.setValue(std::move(value), forHTTPHeaderField);
    }

    URL url;
    CachePolicy cachePolicy;
    // Seconds without any data arriving before the request fails; 0 or less: no limit.
    double timeoutInterval;
    std::string httpMethod = "GET";
    HTTPHeaderFields allHTTPHeaderFields;
    std::vector<std::uint8_t> httpBody;
    // What a URL cache keeps the response under; the URL when empty. Lets a caller whose service
    // moves between addresses keep its cached responses.
    std::string cacheKey;

    const std::string &cacheKeyOrURL() const { return cacheKey.empty() ? url.absoluteString() : cacheKey; }
};

} // namespace qz
