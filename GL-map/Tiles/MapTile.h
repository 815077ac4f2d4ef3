#pragma once

#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "PThreadMutex.h"
#include "Tiles/MapTileCoord.h"
#include "Tiles/MapTileImagery.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qz {

class Map;
class MapTileMesh;

// One tile of the globe: its bounds, its imagery states, its proxies and its mesh.
class MapTile : public std::enable_shared_from_this<MapTile> {
public:
    MapTile(Map &map, const MapTileCoord &coord);
    ~MapTile();
    MapTile(const MapTile &) = delete;
    MapTile &operator=(const MapTile &) = delete;

    Map &map() const { return map_; }
    const MapTileCoord &coord() const { return coord_; }
    // South-west corner in projected coordinates, north positive.
    Vector2 tileOrigin() const;
    // Projected bounds with y growing southwards.
    Rect boundsMeters() const;
    const std::optional<MapTileCoord> &proxyCoord() const { return proxyCoord_; }
    void setProxyCoord(std::optional<MapTileCoord> coord) { proxyCoord_ = std::move(coord); }
    const std::optional<MapTileCoord> &terrainProxyCoord() const { return terrainProxyCoord_; }
    void setTerrainProxyCoord(std::optional<MapTileCoord> coord) { terrainProxyCoord_ = std::move(coord); }

    PThreadMutex &mutex() const { return *mutex_; }
    MapTileImagery &rasterImageryState() { return rasterImageryState_; }
    MapTileImagery &terrainImageryState() { return terrainImageryState_; }

    // Created on first use.
    const std::shared_ptr<MapTileMesh> &mapTileMesh();
    bool hasMesh() const;

    bool isLoaded() const;
    bool isLoading() const;

    std::shared_ptr<MapTile> northWestChild();
    std::shared_ptr<MapTile> northEastChild();
    std::shared_ptr<MapTile> southWestChild();
    std::shared_ptr<MapTile> southEastChild();

    void loadRasterImagery();
    void loadTerrainImagery();
    // Releases the mesh (and its share of the texture) and cancels the requests; replies to them
    // that arrive later are dropped. A top-level tile loads again when it is next asked to.
    void freeResources();

    // Links of the replacement queue, held weakly.
    std::shared_ptr<MapTile> replacementNext() const { return replacementNext_.lock(); }
    std::shared_ptr<MapTile> replacementPrev() const { return replacementPrev_.lock(); }
    void setReplacementNext(const std::shared_ptr<MapTile> &tile) { replacementNext_ = tile; }
    void setReplacementPrev(const std::shared_ptr<MapTile> &tile) { replacementPrev_ = tile; }

private:
    enum class ImageryKind { raster, terrain };

    std::shared_ptr<MapTile> child(int dx, int dy);
    MapTileImagery &imagery(ImageryKind kind) {
        return kind == ImageryKind::raster ? rasterImageryState_ : terrainImageryState_;
    }
    void showPlaceholder();
    // Imagery arrived or a load failed: the next frame chooses the tiles again and draws.
    void loadFinished();
    // Loads started since the last freeResources() (which the map's end also calls) carry this.
    std::uint64_t loadGeneration() const;
    // Runs `apply` on the main queue unless the tile is gone by then or was unloaded after the
    // load of `generation` began. Any thread.
    static void onMainQueue(std::weak_ptr<MapTile> tile, std::uint64_t generation,
                            std::function<void(MapTile &tile)> apply);
    // Starts the request; the reply is decoded on the session's queue and applied on the main queue.
    // The cache key is empty unless the options name the tile source.
    void request(ImageryKind kind, const std::string &url, const std::string &cacheKey);
    void finishRequest(ImageryKind kind, const std::shared_ptr<const struct Image> &image, int statusCode);

    Map &map_;
    MapTileCoord coord_;
    std::shared_ptr<PThreadMutex> mutex_;
    Vector2 tileOrigin_;
    Rect boundsMeters_;
    std::optional<MapTileCoord> proxyCoord_;
    std::optional<MapTileCoord> terrainProxyCoord_;
    std::weak_ptr<MapTile> replacementNext_;
    std::weak_ptr<MapTile> replacementPrev_;
    MapTileImagery rasterImageryState_;
    MapTileImagery terrainImageryState_;
    std::shared_ptr<MapTileMesh> mapTileMesh_;
    std::uint64_t loadGeneration_ = 0;
};

} // namespace qz
