#pragma once

#include "Platform/Net/URLSessionDelegate.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qz {

struct MapOptions;
class URLCache;
class URLSession;
class URLSessionDataTask;

// Every tile request of a map goes through this cache's one URL session: a cached response is
// used whatever its age, at most four connections per host. It counts what came from where.
class MapTileImageCache : public URLSessionDelegate, public std::enable_shared_from_this<MapTileImageCache> {
public:
    // The cache's folder below the options' cache directory.
    static constexpr const char *DISK_PATH = "com.fenwyck.MapTileImageCache";
    struct Reply {
        // None for a transport error or an empty response.
        std::shared_ptr<const std::vector<std::uint8_t>> body;
        // The HTTP status; 0 when no response arrived.
        int statusCode = 0;
    };
    using Completion = std::function<void(Reply reply)>;

    // Made through make(): the session needs the cache as its (weakly held) delegate. Keeps
    // responses on disk when the options name a cache directory.
    static std::shared_ptr<MapTileImageCache> make(std::size_t memoryCapacity, std::size_t diskCapacity,
                                                   const MapOptions &options);
    ~MapTileImageCache() override;

    const std::shared_ptr<URLSession> &session() const { return session_; }
    const std::shared_ptr<URLCache> &cache() const { return cache_; }
    int nonCacheHits() const { return nonCacheHits_.load(); }
    int cacheHits() const { return cacheHits_.load(); }

    // A suspended task for the URL whose completion runs on the session's queue; none when the
    // string is not a URL. The response is cached under `cacheKey` (the URL when empty). The first
    // transport error of the session prints one line: the service cannot be reached.
    std::shared_ptr<URLSessionDataTask> dataTask(const std::string &url, const std::string &cacheKey,
                                                 Completion completion);

    void urlSession(URLSession &session, URLSessionDataTask &task,
                    const URLSessionTaskMetrics &didFinishCollecting) override;

private:
    MapTileImageCache() = default;

    std::shared_ptr<URLSession> session_;
    std::shared_ptr<URLCache> cache_;
    std::atomic<int> nonCacheHits_{0};
    std::atomic<int> cacheHits_{0};
    std::atomic<bool> reportedUnreachable_{false};
};

} // namespace qz
