#pragma once

#include "MBTilesFile.h"
#include "StandinService.h"
#include "TileAddress.h"
#include "TileDiskCache.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qz {

// Source data (imagery, elevation) that a service loads when it first has a tile to make, not
// when it starts: a program whose tiles all come from caches never pays for it. Thread-safe.
template <class T>
class LazySource {
public:
    using Loader = std::function<std::shared_ptr<const T>()>;
    explicit LazySource(Loader load) : load_(std::move(load)) {}

    // Null when the data cannot be had.
    const T *get() const {
        std::call_once(loaded_, [this] { data_ = load_(); });
        return data_.get();
    }

private:
    Loader load_;
    mutable std::once_flag loaded_;
    mutable std::shared_ptr<const T> data_;
};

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

    // The MBTiles package the tiles come from instead of being made; null when none.
    const MBTilesFile *tilePackage() const { return package_.get(); }

protected:
    // cacheDirectory empty: no disk cache. A `package` path names an MBTiles file to serve the
    // tiles from; one that does not open is said in one logged line, and the tiles are made.
    TileService(std::filesystem::path cacheDirectory, std::string contentType, std::string extension,
                const std::filesystem::path &package = {}, std::string_view kind = {});

    // 405 for anything but GET and HEAD.
    static std::optional<StandinResponse> refuseMethod(const StandinRequest &request);

    // The tile from disk, or render() made, stored and sent; render() returns the encoded
    // image, empty when encoding failed. A tile to make without source data (asked of
    // hasSource() only then) is a 503 with `unavailable`.
    StandinResponse serveTile(const TileAddress &tile, const std::function<bool()> &hasSource,
                              const std::function<std::vector<uint8_t>()> &render,
                              std::string_view unavailable);

    // The package's tile as stored: 404 when it lacks the tile or the stored bytes are no image.
    StandinResponse servePackagedTile(const TileAddress &tile) const;

private:
    std::shared_ptr<const MBTilesFile> package_;
    mutable std::atomic<bool> hasLoggedBadTile_ = false;
    TileDiskCache diskCache_;
    std::string contentType_;
    std::string extension_;
    std::atomic<uint64_t> tilesRendered_ = 0;
};

} // namespace qz
