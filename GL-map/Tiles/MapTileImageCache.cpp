#include "Tiles/MapTileImageCache.h"

#include "Platform/Net/URL.h"
#include "Platform/Net/URLCache.h"
#include "Platform/Net/URLSession.h"
#include "Platform/Net/URLSessionConfiguration.h"
#include "Platform/Net/URLSessionDataTask.h"
#include "Platform/Net/URLSessionTaskMetrics.h"

namespace qz {

std::shared_ptr<MapTileImageCache> MapTileImageCache::make(std::size_t memoryCapacity,
                                                           std::size_t diskCapacity) {
    auto imageCache = std::shared_ptr<MapTileImageCache>(new MapTileImageCache());
    imageCache->cache_ =
        std::make_shared<URLCache>(memoryCapacity, diskCapacity, std::filesystem::path(DISK_PATH));
    URLSessionConfiguration configuration = URLSessionConfiguration::defaultConfiguration();
    configuration.requestCachePolicy = URLRequest::CachePolicy::returnCacheDataElseLoad;
    configuration.urlCache = imageCache->cache_;
    configuration.httpMaximumConnectionsPerHost = 4;
    imageCache->session_ = URLSession::make(configuration, imageCache);
    return imageCache;
}

MapTileImageCache::~MapTileImageCache() {
    if (session_)
        session_->invalidateAndCancel();
}

std::shared_ptr<URLSessionDataTask> MapTileImageCache::dataTask(const std::string &url,
                                                                Completion completion) {
    auto parsed = URL::fromString(url);
    if (!parsed)
        return nullptr;
    return session_->dataTask(*parsed, [completion = std::move(completion)](
                                           std::optional<std::vector<std::uint8_t>> data,
                                           std::optional<HTTPURLResponse>, std::optional<URLError> error) {
        // The status code is not looked at: an error page that is an image is imagery.
        if (error || !data || data->empty()) {
            completion(nullptr);
            return;
        }
        completion(std::make_shared<const std::vector<std::uint8_t>>(std::move(*data)));
    });
}

void MapTileImageCache::urlSession(URLSession &, URLSessionDataTask &, const URLSessionTaskMetrics &metrics) {
    for (const auto &transaction : metrics.transactionMetrics) {
        if (transaction.resourceFetchType == URLSessionTaskTransactionMetrics::ResourceFetchType::networkLoad)
            ++nonCacheHits_;
        else if (transaction.resourceFetchType ==
                 URLSessionTaskTransactionMetrics::ResourceFetchType::localCache)
            ++cacheHits_;
    }
}

} // namespace qz
