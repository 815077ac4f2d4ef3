/*
 * Chooses which tiles to draw and which to load as the camera moves. When a selection is due,
 * update walks down from the top-level tiles, gathers a new render list, swaps it in under the
 * mutex and trims the least recently used tiles. The walk marks every tile it touches in the
 * replacement queue, which is what protects those tiles from that trim. Deeper tiles live in a map
 * keyed by coordinate, the top-level ones in a separate vector.
 */
#include "Tiles/MapTileQuadtree.h"

#include "Map.h"
#include "Support/Log.h"
#include "Tiles/MapTile.h"

namespace qz {

// Hash and equality both go by coordinate, so a set holds at most one tile per coordinate. Neither
// accepts a null pointer.
std::size_t MapTilePointerHash::operator()(const std::shared_ptr<MapTile> &tile) const noexcept {
    return std::hash<MapTileCoord>{}(tile->coord());
}

bool MapTilePointerEqual::operator()(const std::shared_ptr<MapTile> &a,
                                     const std::shared_ptr<MapTile> &b) const noexcept {
    return a->coord() == b->coord();
}

MapTileQuadtree::MapTileQuadtree(Map &map) : map_(map), replacementQueue_(map) {
    lodDistances_ = {{0, 8000}, {1, 6000}, {2, 4000}, {3, 2000}, {4, 800},   {5, 320},
                     {6, 160},  {7, 80},   {8, 16},   {9, 12},   {10, 8},    {11, 4},
                     {12, 2.4}, {13, 0.8}, {14, 0.4}, {15, 0.2}, {16, 0.04}, {17, 0.0008}};
    // Zoom levels mapped to a lower number borrow an ancestor's image: raster tiles at 6 and 8 use
    // levels 5 and 7, and terrain stays at level 9 from zoom 10 on.
    zoomMap_ = {{1, 1}, {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 5},   {7, 7},  {8, 7},
                {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}};
    terrainZoomMap_ = {{1, 1}, {2, 2},  {3, 3},  {4, 4},  {5, 5},  {6, 5},  {7, 7}, {8, 7},
                       {9, 9}, {10, 9}, {11, 9}, {12, 9}, {13, 9}, {14, 9}, {15, 9}};
    // With a minimum zoom of 1 the side is 2, giving four tiles. They are not entered in
    // inMemoryTiles_, so removeTile cannot drop them.
    const int side = 1 << minZoomLevel_;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            topLevelTiles_.push_back(std::make_shared<MapTile>(map_, MapTileCoord(x, y, minZoomLevel_)));
}

MapTileQuadtree::~MapTileQuadtree() {
    for (auto &[coord, tile] : inMemoryTiles_)
        tile->freeResources();
    for (auto &tile : topLevelTiles_)
        tile->freeResources();
}

namespace {
// A zoom level missing from a table is a fatal error, so a change to the zoom range must extend
// all the tables that are asked for it.
template <class Table>
auto lookUp(const Table &table, int zoom, const char *name) {
    auto found = table.find(zoom);
    if (found == table.end())
        qzFatalError(std::string("MapTileQuadtree has no ") + name + " for zoom level " +
                     std::to_string(zoom));
    return found->second;
}
} // namespace

double MapTileQuadtree::lodDistance(int zoom) const {
    return lookUp(lodDistances_, zoom, "LOD distance");
}
int MapTileQuadtree::rasterZoom(int zoom) const {
    return lookUp(zoomMap_, zoom, "raster zoom");
}
int MapTileQuadtree::terrainZoom(int zoom) const {
    return lookUp(terrainZoomMap_, zoom, "terrain zoom");
}

std::shared_ptr<MapTile> MapTileQuadtree::tile(const MapTileCoord &coord, bool create) {
    if (auto found = inMemoryTiles_.find(coord); found != inMemoryTiles_.end())
        return found->second;
    if (!create)
        return nullptr;
    auto tile = std::make_shared<MapTile>(map_, coord);
    inMemoryTiles_.emplace(coord, tile);
    // A zoom 12 tile has raster zoom 12, so 0 levels and no raster proxy; its terrain zoom is 9,
    // so its terrain proxy lies 3 levels up. Terrain levels are counted from the raster source,
    // not from the tile itself.
    const int rasterLevels = coord.z() - rasterZoom(coord.z());
    if (rasterLevels > 0)
        tile->setProxyCoord(coord.parent(rasterLevels));
    const MapTileCoord rasterSource = rasterLevels > 0 ? coord.parent(rasterLevels) : coord;
    const int terrainLevels = rasterSource.z() - terrainZoom(rasterSource.z());
    if (terrainLevels > 0)
        tile->setTerrainProxyCoord(rasterSource.parent(terrainLevels));
    return tile;
}

void MapTileQuadtree::removeTile(const MapTileCoord &coord) {
    inMemoryTiles_.erase(coord);
}

// Needs a scene state; update returns early without one, before the traversal gets here.
bool MapTileQuadtree::isVisible(const MapTile &tile) const {
    return map_.camera().sceneState()->cullingVolume.isVisible(
        tile.coord().boundingSphere(*map_.projection()));
}

bool MapTileQuadtree::loadsTerrain() const {
    return map_.isTerrainEnabled() && !terrainRefused_ && !map_.options().terrainTileEndpoint.empty();
}

void MapTileQuadtree::refuseTerrain(int statusCode) {
    // The exchange records the refusal and tells whether it is the first, so later refusals stay
    // silent.
    if (std::exchange(terrainRefused_, true))
        return;
    qzLog("The terrain service refused the key (HTTP " + std::to_string(statusCode) +
          "): the globe stays flat for this session");
}

void MapTileQuadtree::reportUnusableReply(int statusCode) {
    // 404 is tested first so that a missing tile does not use up the single message.
    if (statusCode == 404 || std::exchange(reportedUnusableReply_, true))
        return;
    qzLog("The tile service sent no usable imagery (HTTP " + std::to_string(statusCode) +
          "): tiles try again after a growing pause");
}

void MapTileQuadtree::update() {
    const auto &sceneState = map_.camera().sceneState();
    if (!sceneState)
        return;
    // The flag is cleared before the walk, so a load finishing during it asks for another
    // selection next frame. The exchange stands first because a dirty camera would otherwise skip
    // it.
    bool due = needsSelection_.exchange(false) || sceneState->cameraDirty;
    const Clock::time_point now = Clock::now();
    // The set is sorted, so the loop stops at the first future time. Several due times lead to one
    // selection.
    while (!scheduledSelections_.empty() && *scheduledSelections_.begin() <= now) {
        scheduledSelections_.erase(scheduledSelections_.begin());
        due = true;
    }
    if (!due)
        return;
    // The current head becomes the boundary: it and everything behind it were last used in earlier
    // frames. Tiles marked from here on move in front of it.
    replacementQueue_.setLastBeforeStartOfFrame(replacementQueue_.head());
    newTileRenderList_.clear();
    for (const auto &tile : topLevelTiles_) {
        replacementQueue_.markTileRendered(tile);
        if (isVisible(*tile))
            visit(tile);
        else
            replacementQueue_.markTileRendered(tile);
    }
    const bool changed = mutex_.sync([this] {
        // Elements are compared as pointers, so a tile that was evicted and created anew at the
        // same coordinate counts as a change and causes a redraw.
        const bool differs = tileRenderList_ != newTileRenderList_;
        tileRenderList_ = std::move(newTileRenderList_);
        newTileRenderList_.clear();
        return differs;
    });
    if (changed)
        map_.setNeedsRedraw(true);
    // With nothing in view the trim is skipped and loaded tiles are kept. Only this method writes
    // the list, so it can read it here without the lock.
    if (!tileRenderList_.empty())
        replacementQueue_.trimTiles(MAXIMUM_TILES);
}

void MapTileQuadtree::visit(const std::shared_ptr<MapTile> &tile) {
    const BoundingSphere sphere = tile->coord().boundingSphere(*map_.projection());
    const Vector3 &eye = map_.camera().eye();
    replacementQueue_.markTileRendered(tile);
    const int z = tile->coord().z();
    // The distance is to the sphere's surface and turns negative inside it, which always refines.
    // At zoom 3 (limit 2000), an eye 2500 from the centre of a sphere of radius 600 gives 1900, so
    // the tile is refined.
    if (z != maxZoomLevel_ && (eye - sphere.center).length() - sphere.radius < lodDistance(z)) {
        std::array<std::shared_ptr<MapTile>, 4> children;
        bool allLoaded = true;
        const auto coords = tile->coord().children();
        for (std::size_t i = 0; i < 4; ++i) {
            // The lookup does not create children; a child absent from memory counts as not
            // loaded.
            children[i] = this->tile(coords[i], false);
            allLoaded = allLoaded && children[i] && children[i]->isLoaded();
        }
        if (allLoaded) {
            for (const auto &child : children)
                visitIfVisible(child);
            return;
        }
        // The parent stays in the list while its children load, so no hole appears; once all four
        // are loaded a later selection replaces it.
        requestImagery(tile);
        newTileRenderList_.insert(tile);
        requestImagery(tile->northEastChild());
        requestImagery(tile->northWestChild());
        requestImagery(tile->southEastChild());
        requestImagery(tile->southWestChild());
        return;
    }
    requestImagery(tile);
    newTileRenderList_.insert(tile);
}

// A culled child is still marked as used: were it evicted, its siblings could no longer replace
// the parent.
void MapTileQuadtree::visitIfVisible(const std::shared_ptr<MapTile> &tile) {
    if (isVisible(*tile))
        visit(tile);
    else
        replacementQueue_.markTileRendered(tile);
}

void MapTileQuadtree::requestImagery(const std::shared_ptr<MapTile> &tile) {
    // Marking comes first and regardless of state, so that a tile still loading is not trimmed
    // before its imagery arrives.
    replacementQueue_.markTileRendered(tile);
    if (!tile->isLoaded() && !tile->isLoading()) {
        tile->loadRasterImagery();
        tile->loadTerrainImagery();
    }
}

bool MapTileQuadtree::isLoadingAnyTile() const {
    for (const auto &[coord, tile] : inMemoryTiles_)
        if (tile->isLoading())
            return true;
    for (const auto &tile : topLevelTiles_)
        if (tile->isLoading())
            return true;
    return false;
}

MapTileSet MapTileQuadtree::tileRenderList() const {
    // The copy is made under the lock, and its shared pointers keep the tiles alive for the caller
    // even if they are evicted meanwhile.
    return mutex_.sync([this] { return tileRenderList_; });
}

} // namespace qz
