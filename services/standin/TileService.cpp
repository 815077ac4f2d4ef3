#include "TileService.h"

namespace qz {

TileService::TileService(std::filesystem::path cacheDirectory, std::string contentType, std::string extension)
    : diskCache_(std::move(cacheDirectory)), contentType_(std::move(contentType)),
      extension_(std::move(extension)) {}

std::optional<StandinResponse> TileService::refuseMethod(const StandinRequest &request) {
    if (request.method == "GET" || request.method == "HEAD")
        return std::nullopt;
    StandinResponse response = StandinResponse::text(405, "tiles are read with GET");
    response.headers.emplace_back("Allow", "GET, HEAD");
    return response;
}

StandinResponse TileService::serveTile(const TileAddress &tile, const std::function<bool()> &hasSource,
                                       const std::function<std::vector<uint8_t>()> &render,
                                       std::string_view unavailable) {
    std::string key = std::to_string(tile.z) + "/" + std::to_string(tile.x) + "/" + std::to_string(tile.y) +
                      "." + extension_;
    StandinResponse response;
    response.contentType = contentType_;
    response.headers.emplace_back("Cache-Control", TILE_CACHE_CONTROL);

    if (auto cached = diskCache_.read(key); cached && !cached->empty()) {
        response.body = std::move(*cached);
        response.headers.emplace_back(CACHE_STATUS_HEADER, "hit");
        return response;
    }
    if (!hasSource())
        return StandinResponse::text(503, unavailable);
    std::vector<uint8_t> encoded = render();
    ++tilesRendered_;
    if (encoded.empty())
        return StandinResponse::text(500, "the tile could not be encoded");
    response.body.assign(encoded.begin(), encoded.end());
    diskCache_.write(key, response.body);
    response.headers.emplace_back(CACHE_STATUS_HEADER, "miss");
    return response;
}

} // namespace qz
