#pragma once

#include "PThreadMutex.h"
#include "Tiles/MapTileCoord.h"
#include "Tiles/MapTileReplacementQueue.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qz {

class Map;
class MapTile;

struct MapTilePointerHash {
    std::size_t operator()(const std::shared_ptr<MapTile> &tile) const noexcept;
};
struct MapTilePointerEqual {
    bool operator()(const std::shared_ptr<MapTile> &a, const std::shared_ptr<MapTile> &b) const noexcept;
};
using MapTileSet = std::unordered_set<std::shared_ptr<MapTile>, MapTilePointerHash, MapTilePointerEqual>;

// Picks the tiles to draw each camera-dirty frame: walks down from the four level-1 tiles,
// culls, refines by distance and keeps drawing a parent until all four children are loaded.
class MapTileQuadtree {
public:
    explicit MapTileQuadtree(Map &map);
    ~MapTileQuadtree();
    MapTileQuadtree(const MapTileQuadtree &) = delete;
    MapTileQuadtree &operator=(const MapTileQuadtree &) = delete;

    static constexpr std::size_t MAXIMUM_TILES = 50;

    int minZoomLevel() const { return minZoomLevel_; }
    int maxZoomLevel() const { return maxZoomLevel_; }

    // The tile in memory for the coordinate, created (with its proxies) when asked to.
    std::shared_ptr<MapTile> tile(const MapTileCoord &coord, bool create);
    void removeTile(const MapTileCoord &coord);
    const std::unordered_map<MapTileCoord, std::shared_ptr<MapTile>> &inMemoryTiles() const {
        return inMemoryTiles_;
    }
    const std::vector<std::shared_ptr<MapTile>> &topLevelTiles() const { return topLevelTiles_; }
    MapTileReplacementQueue &replacementQueue() { return replacementQueue_; }

    using Clock = std::chrono::steady_clock;

    // The per-frame traversal. It runs in frames whose camera changed, after a tile load finished
    // and when a failed load may be tried again; other frames leave everything as it is.
    void update();
    // A tile load finished (any thread): the next frame chooses the tiles again, so that a still
    // camera refines too.
    void setNeedsSelection() { needsSelection_.store(true); }
    bool needsSelection() const { return needsSelection_.load(); }
    // The first frame at or after `time` chooses the tiles again. Main thread.
    void scheduleSelection(Clock::time_point time) { scheduledSelections_.insert(time); }
    // Whether tiles take terrain heights: the map's switch is on, a terrain service is named and
    // it has not refused us.
    bool loadsTerrain() const;
    // The terrain service refused the key: no more terrain requests for the life of the map, and
    // tiles refine on their imagery alone. Says so once.
    void refuseTerrain(int statusCode);
    // A service answered a tile with an error or with a body that is no image. Says so once: a
    // missing tile (404) is no fault of the service and says nothing.
    void reportUnusableReply(int statusCode);
    // Whether any tile in memory is waiting for imagery.
    bool isLoadingAnyTile() const;
    // A copy of the last traversal's tiles.
    MapTileSet tileRenderList() const;

    double lodDistance(int zoom) const;
    int rasterZoom(int zoom) const;
    int terrainZoom(int zoom) const;

private:
    void visit(const std::shared_ptr<MapTile> &tile);
    void visitIfVisible(const std::shared_ptr<MapTile> &tile);
    void requestImagery(const std::shared_ptr<MapTile> &tile);
    bool isVisible(const MapTile &tile) const;

    Map &map_;
    mutable PThreadMutex mutex_;
    int minZoomLevel_ = 1;
    int maxZoomLevel_ = 15;
    std::unordered_map<MapTileCoord, std::shared_ptr<MapTile>> inMemoryTiles_;
    MapTileSet tileRenderList_;
    MapTileSet newTileRenderList_;
    std::vector<std::shared_ptr<MapTile>> topLevelTiles_;
    std::map<int, double> lodDistances_;
    std::map<int, int> zoomMap_;
    std::map<int, int> terrainZoomMap_;
    MapTileReplacementQueue replacementQueue_;
    std::atomic<bool> needsSelection_{false};
    std::set<Clock::time_point> scheduledSelections_;
    bool terrainRefused_ = false;
    bool reportedUnusableReply_ = false;
};

} // namespace qz
