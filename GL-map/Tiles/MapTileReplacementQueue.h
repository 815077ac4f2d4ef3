#pragma once

#include <cstddef>
#include <memory>

namespace qz {

class Map;
class MapTile;

// Least-recently-used list of the tiles in memory, threaded through the tiles' own links.
// Main thread only.
class MapTileReplacementQueue {
public:
    explicit MapTileReplacementQueue(Map &map) : map_(map) {}

    const std::shared_ptr<MapTile> &head() const { return head_; }
    const std::shared_ptr<MapTile> &tail() const { return tail_; }
    std::size_t count() const { return count_; }
    const std::shared_ptr<MapTile> &lastBeforeStartOfFrame() const { return lastBeforeStartOfFrame_; }
    void setLastBeforeStartOfFrame(std::shared_ptr<MapTile> tile) {
        lastBeforeStartOfFrame_ = std::move(tile);
    }

    // Moves (or adds) the tile to the front: used in this frame.
    void markTileRendered(const std::shared_ptr<MapTile> &tile);
    void remove(const std::shared_ptr<MapTile> &tile);
    // Unloads tiles not used in this frame, oldest first, until `maximumTiles` remain.
    void trimTiles(std::size_t maximumTiles);

private:
    Map &map_;
    std::shared_ptr<MapTile> head_;
    std::shared_ptr<MapTile> tail_;
    std::size_t count_ = 0;
    std::shared_ptr<MapTile> lastBeforeStartOfFrame_;
};

} // namespace qz
