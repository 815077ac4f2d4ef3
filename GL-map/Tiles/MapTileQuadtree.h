#pragma once

#include "PThreadMutex.h"
#include "Tiles/MapTileCoord.h"
#include "Tiles/MapTileReplacementQueue.h"

#include <map>
#include <memory>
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

    // The per-frame traversal; does nothing in frames whose camera did not change.
    void update();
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
};

} // namespace qz
