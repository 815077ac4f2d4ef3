/*
 * Fetches tile data through a URL session backed by a memory and disk cache. make() builds the
 * cache, puts it into the session's configuration and then creates the session with this object
 * attached. dataTask() returns a task that the caller must resume, and turns its outcome into a
 * Reply. Metrics from the session feed the counts of cache hits and network loads.
 */
#include "Tiles/MapTileImageCache.h"

#include "MapOptions.h"
#include "Platform/Net/URL.h"
#include "Platform/Net/URLCache.h"
#include "Platform/Net/URLSession.h"
#include "Platform/Net/URLSessionConfiguration.h"
#include "Platform/Net/URLSessionDataTask.h"
#include "Platform/Net/URLSessionTaskMetrics.h"
#include "Support/Log.h"

namespace qz {

std::shared_ptr<MapTileImageCache>
MapTileImageCache::make(std::size_t memoryCapacity, std::size_t diskCapacity, const MapOptions &options) {
    auto imageCache = std::shared_ptr<MapTileImageCache>(new MapTileImageCache());
    // Stays empty without a cache directory, and the cache then gets no disk path.
    std::optional<std::filesystem::path> diskPath;
    if (!options.cacheDirectory.empty())
        diskPath = options.cacheDirectory / DISK_PATH;
    imageCache->cache_ = std::make_shared<URLCache>(memoryCapacity, diskCapacity, diskPath);
    URLSessionConfiguration configuration = URLSessionConfiguration::defaultConfiguration();
    if (!options.applicationName.empty())
        configuration.httpAdditionalHeaders.setValue(options.applicationName + " QZMapKit/" QZ_VERSION,
                                                     "User-Agent");
    // A cached reply is preferred to the network, so panning back over known tiles need not load
    // them again.
    configuration.requestCachePolicy = URLRequest::CachePolicy::returnCacheDataElseLoad;
    configuration.urlCache = imageCache->cache_;
    configuration.httpMaximumConnectionsPerHost = 4;
    imageCache->session_ = URLSession::make(configuration, imageCache);
    return imageCache;
}

MapTileImageCache::~MapTileImageCache() {
    // The session is still null if make() did not get as far as creating it.
    if (session_)
        session_->invalidateAndCancel();
}

std::shared_ptr<URLSessionDataTask>
MapTileImageCache::dataTask(const std::string &url, const std::string &cacheKey, Completion completion) {
    auto parsed = URL::fromString(url);
    if (!parsed)
        return nullptr;
    URLRequest request(*parsed);
    request.cacheKey = cacheKey;
    // The task's callback must not keep this object alive, and may run after it is gone; the
    // completion is called either way.
    std::weak_ptr<MapTileImageCache> weakSelf = weak_from_this();
    return session_->dataTask(std::move(request), [weakSelf, completion = std::move(completion)](
                                                      std::optional<std::vector<std::uint8_t>> data,
                                                      std::optional<HTTPURLResponse> response,
                                                      std::optional<URLError> error) {
        // With no response the status stays 0, which tells the tile that nothing was received.
        Reply reply;
        if (response)
            reply.statusCode = response->statusCode();
        // Unloading a tile cancels its requests, which says nothing about the service. For other
        // errors the exchange lets one caller log even when several requests fail at once.
        if (error && error->code != URLError::Code::cancelled)
            if (auto self = weakSelf.lock(); self && !self->reportedUnreachable_.exchange(true))
                qzLog("The tile service cannot be reached (" + error->localizedDescription +
                      "): the globe stays without imagery until it answers");
        // An empty body counts as none. The status is not looked at here, so the body of a 404 is
        // passed on with its code.
        if (!error && data && !data->empty())
            reply.body = std::make_shared<const std::vector<std::uint8_t>>(std::move(*data));
        completion(std::move(reply));
    });
}

void MapTileImageCache::urlSession(URLSession &, URLSessionDataTask &, const URLSessionTaskMetrics &metrics) {
    // One task can have several transactions, for instance after a redirect, and each is counted
    // by itself. Other fetch types add to neither count.
    for (const auto &transaction : metrics.transactionMetrics) {
        if (transaction.resourceFetchType == URLSessionTaskTransactionMetrics::ResourceFetchType::networkLoad)
            ++nonCacheHits_;
        else if (transaction.resourceFetchType ==
                 URLSessionTaskTransactionMetrics::ResourceFetchType::localCache)
            ++cacheHits_;
    }
}

} // namespace qz
