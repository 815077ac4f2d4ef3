#pragma once

#include "StandinService.h"
#include "TileAddress.h"
#include "TileDiskCache.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qz {

// What the tile services share: GET only, tiles made on first request and then read from the
// disk cache, long client-side caching of the tiles and none of the refusals.
class TileService : public StandinService {
public:
    // Tiles never change for a given source.
    static constexpr const char *TILE_CACHE_CONTROL = "public, max-age=604800";
    // Says whether a tile came from the disk cache ("hit") or was made for this request ("miss").
    static constexpr const char *CACHE_STATUS_HEADER = "X-Standin-Cache";

    TileDiskCache &diskCache() { return diskCache_; }
    // Tiles made (not read from disk) since the service started.
    uint64_t tilesRendered() const { return tilesRendered_; }

protected:
    // cacheDirectory empty: no disk cache.
    TileService(std::filesystem::path cacheDirectory, std::string contentType, std::string extension);

    // 405 for anything but GET and HEAD.
    static std::optional<StandinResponse> refuseMethod(const StandinRequest &request);

    // The tile from disk, or render() made, stored and sent; render() returns the encoded
    // image, empty when encoding failed.
    StandinResponse serveTile(const TileAddress &tile, const std::function<std::vector<uint8_t>()> &render);

private:
    TileDiskCache diskCache_;
    std::string contentType_;
    std::string extension_;
    std::atomic<uint64_t> tilesRendered_ = 0;
};

} // namespace qz
