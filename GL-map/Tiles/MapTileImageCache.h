#pragma once

#include "Platform/Net/URLSessionDelegate.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qz {

class URLCache;
class URLSession;
class URLSessionDataTask;

// Every tile request of a map goes through this cache's one URL session: a cached response is
// used whatever its age, at most four connections per host. It counts what came from where.
class MapTileImageCache : public URLSessionDelegate, public std::enable_shared_from_this<MapTileImageCache> {
public:
    static constexpr const char *DISK_PATH = "com.fenwyck.MapTileImageCache";
    // A body, or none for an error or an empty response.
    using Completion = std::function<void(std::shared_ptr<const std::vector<std::uint8_t>> body)>;

    // Made through make(): the session needs the cache as its (weakly held) delegate.
    static std::shared_ptr<MapTileImageCache> make(std::size_t memoryCapacity, std::size_t diskCapacity);
    ~MapTileImageCache() override;

    const std::shared_ptr<URLSession> &session() const { return session_; }
    const std::shared_ptr<URLCache> &cache() const { return cache_; }
    int nonCacheHits() const { return nonCacheHits_.load(); }
    int cacheHits() const { return cacheHits_.load(); }

    // A suspended task for the URL whose completion runs on the session's queue; none when the
    // string is not a URL.
    std::shared_ptr<URLSessionDataTask> dataTask(const std::string &url, Completion completion);

    void urlSession(URLSession &session, URLSessionDataTask &task,
                    const URLSessionTaskMetrics &didFinishCollecting) override;

private:
    MapTileImageCache() = default;

    std::shared_ptr<URLSession> session_;
    std::shared_ptr<URLCache> cache_;
    std::atomic<int> nonCacheHits_{0};
    std::atomic<int> cacheHits_{0};
};

} // namespace qz
