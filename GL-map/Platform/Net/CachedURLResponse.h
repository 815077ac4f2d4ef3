#pragma once

#include "Platform/Net/HTTPURLResponse.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// A response as a URL cache keeps it: the reply, its body and when it was received.
struct CachedURLResponse {
    enum class StoragePolicy { allowed, allowedInMemoryOnly, notAllowed };

    CachedURLResponse(HTTPURLResponse response, std::vector<std::uint8_t> data,
                      StoragePolicy storagePolicy = StoragePolicy::allowed,
                      std::chrono::system_clock::time_point date = std::chrono::system_clock::now())
        : response(std::move(response)), data(std::move(data)), storagePolicy(storagePolicy), date(date) {}

    // A response as the cache database keeps it: the header fields as `storedHeaderFields` wrote
    // them and when it was received in milliseconds since the epoch. Any column values (the file
    // may be damaged) give a response; fields that do not read are left out.
    static CachedURLResponse fromStored(URL url, int statusCode, std::string_view storedHeaderFields,
                                        std::vector<std::uint8_t> data, std::int64_t receivedMilliseconds);
    std::string storedHeaderFields() const;
    std::int64_t receivedMilliseconds() const;

    // Whether the reply may still be used without asking the server, by its Cache-Control
    // max-age or else its Expires field. A reply that gives neither is never fresh.
    bool isFresh(std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) const;

    // The bytes it takes in a cache, for the cache's capacities.
    std::size_t cost() const;

    HTTPURLResponse response;
    std::vector<std::uint8_t> data;
    StoragePolicy storagePolicy;
    std::chrono::system_clock::time_point date;
};

} // namespace qz
