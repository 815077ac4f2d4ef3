#pragma once

#include "Platform/Net/HTTPHeaderFields.h"
#include "Platform/Net/URLRequest.h"

#include <memory>

namespace qz {

class URLCache;

// How a session loads: copied into the session when it is made, so later changes to this value
// do not reach it.
struct URLSessionConfiguration {
    // The values below with URLCache::shared() as the cache. A value made without it has no cache.
    static URLSessionConfiguration defaultConfiguration();

    // Used by requests that ask for useProtocolCachePolicy (the default of a request).
    URLRequest::CachePolicy requestCachePolicy = URLRequest::CachePolicy::useProtocolCachePolicy;
    // Seconds without any data arriving; a request's own shorter timeoutInterval wins.
    double timeoutIntervalForRequest = 60.0;
    // Seconds for the whole load, from resume() to the last byte, waiting for a connection included.
    double timeoutIntervalForResource = 7.0 * 24.0 * 3600.0;
    int httpMaximumConnectionsPerHost = 6;
    std::shared_ptr<URLCache> urlCache;
    // Sent with every request that does not set the same field itself.
    HTTPHeaderFields httpAdditionalHeaders;
};

} // namespace qz
