/*
 * Loads a tile's satellite and terrain imagery and hands it to the tile's mesh. Each kind has its
 * own state, which beginLoading() must admit before work starts. A load then borrows from a proxy
 * tile or sends a request, whose reply is decoded on the session's queue and applied on the main
 * queue. freeResources() raises a generation number that queued replies are checked against, so
 * late ones do not bring an unloaded tile back.
 */
#include "Tiles/MapTile.h"

#include "Map.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Image/ImageDecoder.h"
#include "Platform/Net/URLSessionDataTask.h"
#include "Platform/UserDefaults.h"
#include "Renderer/Texture.h"
#include "Tiles/MapTileImageCache.h"
#include "Tiles/MapTileMesh.h"
#include "Tiles/MapTileQuadtree.h"

namespace qz {

namespace {
constexpr const char *BLOCKED_KEY = "kHasBeenBlockedFromRemoteTileFetches";

// The host's network client sets the key when the flight-data service asks it to stop.
bool isRemoteFetchingBlocked(const MapOptions &options) {
    // Without user defaults nothing is blocked.
    return options.userDefaults && options.userDefaults->boolForKey(BLOCKED_KEY);
}
} // namespace

// Both imagery states share the tile's mutex, so mutex_ has to stay declared before them: members
// are initialised in declaration order.
MapTile::MapTile(Map &map, const MapTileCoord &coord)
    : map_(map), coord_(coord), mutex_(std::make_shared<PThreadMutex>()), rasterImageryState_(mutex_),
      terrainImageryState_(mutex_) {
    mutex_->sync([this] {
        boundsMeters_ = map_.projection()->tileBounds(coord_);
        // The bounds' y grows southwards, so the south edge is origin.y + size.y, negated to make
        // north positive. With origin.y = -100 and size.y = 40 the tile's origin lies at y = 60.
        tileOrigin_ = Vector2(boundsMeters_.origin.x, -(boundsMeters_.origin.y + boundsMeters_.size.y));
    });
}

MapTile::~MapTile() = default;

Vector2 MapTile::tileOrigin() const {
    return mutex_->sync([this] { return tileOrigin_; });
}

Rect MapTile::boundsMeters() const {
    return mutex_->sync([this] { return boundsMeters_; });
}

// Checks, builds and stores in three steps, so two threads may both build a mesh; the one stored
// first stays. The tile must already be owned by a shared_ptr, as shared_from_this() throws
// otherwise, which rules out calls from the constructor.
const std::shared_ptr<MapTileMesh> &MapTile::mapTileMesh() {
    const bool missing = mutex_->sync([this] { return mapTileMesh_ == nullptr; });
    if (missing) {
        // Built outside the lock: the mesh reads the tile's bounds under it.
        auto mesh = std::make_shared<MapTileMesh>(shared_from_this(), coord_);
        mutex_->sync([this, &mesh] {
            if (!mapTileMesh_)
                mapTileMesh_ = std::move(mesh);
        });
    }
    return mapTileMesh_;
}

bool MapTile::hasMesh() const {
    return mutex_->sync([this] { return mapTileMesh_ != nullptr; });
}

// Terrain counts only while the quadtree loads it; otherwise the satellite image alone makes the
// tile loaded.
bool MapTile::isLoaded() const {
    if (rasterImageryState_.state() != MapTileImageryState::loaded)
        return false;
    return !map_.tileQuadtree()->loadsTerrain() ||
           terrainImageryState_.state() == MapTileImageryState::loaded;
}

bool MapTile::isLoading() const {
    return rasterImageryState_.state() == MapTileImageryState::loading ||
           terrainImageryState_.state() == MapTileImageryState::loading;
}

// Rows count from the north, so dy = 0 is the northern pair. The south-east child of x 3, y 5, z 4
// is x 7, y 11, z 5.
std::shared_ptr<MapTile> MapTile::child(int dx, int dy) {
    return map_.tileQuadtree()->tile(MapTileCoord(2 * coord_.x() + dx, 2 * coord_.y() + dy, coord_.z() + 1),
                                     true);
}

std::shared_ptr<MapTile> MapTile::northWestChild() {
    return child(0, 0);
}
std::shared_ptr<MapTile> MapTile::northEastChild() {
    return child(1, 0);
}
std::shared_ptr<MapTile> MapTile::southWestChild() {
    return child(0, 1);
}
std::shared_ptr<MapTile> MapTile::southEastChild() {
    return child(1, 1);
}

void MapTile::freeResources() {
    // The generation rises in the same locked step that takes the mesh away. Replies already
    // waiting on the main queue then no longer match, even where cancelling the request comes too
    // late. The mesh is destroyed after the lock is released.
    std::shared_ptr<MapTileMesh> mesh = mutex_->sync([this] {
        ++loadGeneration_;
        return std::exchange(mapTileMesh_, nullptr);
    });
    if (mesh)
        mesh->destroy();
    rasterImageryState_.cancelNetworkTask(MapTileImageryState::notLoaded);
    terrainImageryState_.cancelNetworkTask(MapTileImageryState::notLoaded);
}

std::uint64_t MapTile::loadGeneration() const {
    return mutex_->sync([this] { return loadGeneration_; });
}

void MapTile::onMainQueue(std::weak_ptr<MapTile> tile, std::uint64_t generation,
                          std::function<void(MapTile &tile)> apply) {
    MainQueue::shared().async([weakTile = std::move(tile), generation, apply = std::move(apply)] {
        // The check runs on the main queue, just before `apply`, and not when the work is queued,
        // since the tile can be unloaded in between. The locked pointer keeps the tile alive while
        // `apply` runs.
        auto tile = weakTile.lock();
        if (tile && tile->loadGeneration() == generation)
            apply(*tile);
    });
}

void MapTile::loadFinished() {
    map_.tileQuadtree()->setNeedsSelection();
    map_.markAsDirty(false);
}

// The texture belongs to the map and is shared between tiles, hence setSharedTexture() and not
// setTexture().
void MapTile::showPlaceholder() {
    mapTileMesh()->setSharedTexture(map_.noTileTexture());
    rasterImageryState_.loadSucceeded();
}

void MapTile::loadRasterImagery() {
    if (!rasterImageryState_.beginLoading())
        return;

    // A blocked tile shows the map's placeholder and counts as a successful load, so no request
    // goes out.
    if (isRemoteFetchingBlocked(map_.options())) {
        showPlaceholder();
        onMainQueue(weak_from_this(), loadGeneration(), [](MapTile &tile) {
            tile.showPlaceholder();
            tile.loadFinished();
        });
        return;
    }

    // A tile with a proxy shows the proxy's texture and sends no request of its own.
    if (proxyCoord_) {
        auto proxy = map_.tileQuadtree()->tile(*proxyCoord_, true);
        if (std::shared_ptr<Texture> shared = proxy->mapTileMesh()->texture()) {
            mapTileMesh()->setSharedTexture(shared);
            rasterImageryState_.setState(MapTileImageryState::loaded);
            loadFinished();
        } else {
            proxy->loadRasterImagery();
            // Back to notLoaded, so that a later call can begin again and pick up the texture. The
            // proxy's own loadFinished() asks for the selection that leads there.
            rasterImageryState_.setState(MapTileImageryState::notLoaded);
        }
        return;
    }

    const MapOptions &options = map_.options();
    request(ImageryKind::raster, coord_.remoteRasterPath(options, map_.pixelScale()),
            coord_.rasterCacheKey(options));
}

void MapTile::loadTerrainImagery() {
    // The terrain check comes first, so that beginLoading() does not touch the state while terrain
    // is off.
    if (!map_.tileQuadtree()->loadsTerrain() || !terrainImageryState_.beginLoading())
        return;

    if (terrainProxyCoord_) {
        auto proxy = map_.tileQuadtree()->tile(*terrainProxyCoord_, true);
        auto image = proxy->mapTileMesh()->terrainImage();
        if (image) {
            mapTileMesh()->setTerrainImage(image);
            // The vertices are rebuilt after the image is set, because their heights come from it.
            mapTileMesh()->rebuildVertices();
            terrainImageryState_.setState(MapTileImageryState::loaded);
            loadFinished();
        } else {
            proxy->loadTerrainImagery();
            terrainImageryState_.setState(MapTileImageryState::notLoaded);
        }
        return;
    }

    const MapOptions &options = map_.options();
    request(ImageryKind::terrain, coord_.remoteTerrainImagery(options, map_.pixelScale()),
            coord_.terrainCacheKey(options));
}

void MapTile::request(ImageryKind kind, const std::string &url, const std::string &cacheKey) {
    MapTileImagery &imagery = this->imagery(kind);
    // Taken before the request starts, so that an unload at any later moment makes the reply
    // stale.
    const std::uint64_t generation = loadGeneration();
    std::weak_ptr<MapTile> weakTile = weak_from_this();
    auto task = map_.tileImageCache().dataTask(
        url, cacheKey, [weakTile, kind, generation](MapTileImageCache::Reply reply) {
            // On the session's queue: decode here, but touch the map only from the main queue,
            // where a reply to a load that was cancelled (or whose map is gone) is dropped.
            if (weakTile.expired())
                return;
            std::shared_ptr<const Image> image;
            if (reply.body)
                if (auto decoded = ImageDecoder::decode(*reply.body, kind == ImageryKind::raster))
                    image = std::make_shared<const Image>(std::move(*decoded));
            onMainQueue(weakTile, generation, [kind, image, status = reply.statusCode](MapTile &tile) {
                tile.finishRequest(kind, image, status);
            });
        });
    if (!task) {
        // No task means the URL did not parse. Leaving the state at loading would make isLoading()
        // true with no reply to end it.
        imagery.setState(MapTileImageryState::notLoaded);
        return;
    }
    // Stored before it starts, so that freeResources() can cancel it from its first moment.
    imagery.setNetworkTask(task);
    task->resume();
}

// Runs on the main queue by way of onMainQueue(), for failed requests as well as good ones.
void MapTile::finishRequest(ImageryKind kind, const std::shared_ptr<const Image> &image, int statusCode) {
    MapTileQuadtree &quadtree = *map_.tileQuadtree();
    MapTileImagery &imagery = this->imagery(kind);
    const bool refused = statusCode == 401 || statusCode == 403;
    if (kind == ImageryKind::terrain && refused)
        quadtree.refuseTerrain(statusCode);

    bool applied = false;
    // A refused terrain reply is not used even if its body decodes as an image.
    if (image && !(kind == ImageryKind::terrain && refused)) {
        if (kind == ImageryKind::raster) {
            // Creating the texture can fail, and the load then counts as failed although the image
            // decoded.
            if (auto texture = Texture::make(map_.renderer(), *image, false, true)) {
                mapTileMesh()->setTexture(texture);
                applied = true;
            }
        } else {
            mapTileMesh()->setTerrainImage(image);
            mapTileMesh()->rebuildVertices();
            applied = true;
        }
    }
    if (applied) {
        imagery.loadSucceeded();
    } else {
        // Status 0: no reply at all, which the image cache reports itself.
        if (statusCode != 0 && !refused)
            quadtree.reportUnusableReply(statusCode);
        quadtree.scheduleSelection(imagery.loadFailed());
    }
    loadFinished();
}

} // namespace qz
