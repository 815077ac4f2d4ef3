#include "Tiles/MapTile.h"

#include "Map.h"
#include "MapRenderer.h"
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
} // namespace

MapTile::MapTile(Map &map, const MapTileCoord &coord)
    : map_(map), coord_(coord), mutex_(std::make_shared<PThreadMutex>()), rasterImageryState_(mutex_),
      terrainImageryState_(mutex_) {
    mutex_->sync([this] {
        boundsMeters_ = map_.projection()->tileBounds(coord_);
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

bool MapTile::isLoaded() const {
    if (rasterImageryState_.state() != MapTileImageryState::loaded)
        return false;
    return !map_.isTerrainEnabled() || terrainImageryState_.state() == MapTileImageryState::loaded;
}

bool MapTile::isLoading() const {
    return rasterImageryState_.state() == MapTileImageryState::loading ||
           terrainImageryState_.state() == MapTileImageryState::loading;
}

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
    std::shared_ptr<MapTileMesh> mesh = mutex_->sync([this] { return std::exchange(mapTileMesh_, nullptr); });
    if (mesh)
        mesh->destroy();
    rasterImageryState_.cancelNetworkTask(MapTileImageryState::notLoaded);
    terrainImageryState_.cancelNetworkTask(MapTileImageryState::notLoaded);
}

void MapTile::applyRasterTexture(const std::shared_ptr<Texture> &texture) {
    mapTileMesh()->setTexture(texture);
    rasterImageryState_.cancelNetworkTask(MapTileImageryState::loaded);
    map_.markAsDirty(false);
}

void MapTile::loadRasterImagery() {
    if (!rasterImageryState_.beginLoading())
        return;

    if (UserDefaults::standard().boolForKey(BLOCKED_KEY)) {
        mapTileMesh()->setTexture(map_.noTileTexture());
        rasterImageryState_.setState(MapTileImageryState::loaded);
        std::weak_ptr<MapTile> weakTile = weak_from_this();
        MainQueue::shared().async([weakTile] {
            if (auto tile = weakTile.lock())
                tile->applyRasterTexture(tile->map().noTileTexture());
        });
        return;
    }

    if (proxyCoord_) {
        auto proxy = map_.tileQuadtree()->tile(*proxyCoord_, true);
        std::shared_ptr<Texture> shared = proxy->mapTileMesh()->texture();
        if (shared) {
            shared->setRefCount(shared->refCount() + 1);
            mapTileMesh()->setTexture(shared);
            rasterImageryState_.setState(MapTileImageryState::loaded);
            map_.markAsDirty(false);
        } else {
            proxy->loadRasterImagery();
            rasterImageryState_.setState(MapTileImageryState::notLoaded);
        }
        return;
    }

    MapTileImageCache &cache = map_.tileImageCache();
    const std::string url = coord_.remoteRasterPath(map_.pixelScale());
    std::weak_ptr<MapTile> weakTile = weak_from_this();
    MapRenderer *renderer = map_.renderer();
    auto task =
        cache.dataTask(url, [weakTile, renderer](std::shared_ptr<const std::vector<std::uint8_t>> body) {
            // On the session's queue.
            auto tile = weakTile.lock();
            if (!tile)
                return;
            if (!body) {
                tile->rasterImageryState_.cancelNetworkTask(MapTileImageryState::notLoaded);
                return;
            }
            auto texture = Texture::make(renderer, *body, false, true);
            if (!texture)
                return; // stays loading until the tile is unloaded
            MainQueue::shared().async([weakTile, texture] {
                if (auto tile = weakTile.lock())
                    tile->applyRasterTexture(texture);
            });
        });
    if (!task) {
        rasterImageryState_.setState(MapTileImageryState::notLoaded);
        return;
    }
    rasterImageryState_.setNetworkTask(task);
    task->resume();
}

void MapTile::loadTerrainImagery() {
    if (!map_.isTerrainEnabled() || !terrainImageryState_.beginLoading())
        return;

    if (terrainProxyCoord_) {
        auto proxy = map_.tileQuadtree()->tile(*terrainProxyCoord_, true);
        auto image = proxy->mapTileMesh()->terrainImage();
        if (image) {
            mapTileMesh()->setTerrainImage(image);
            mapTileMesh()->rebuildVertices();
            terrainImageryState_.setState(MapTileImageryState::loaded);
            map_.markAsDirty(false);
        } else {
            proxy->loadTerrainImagery();
            terrainImageryState_.setState(MapTileImageryState::notLoaded);
        }
        return;
    }

    MapTileImageCache &cache = map_.tileImageCache();
    const std::string url = coord_.remoteTerrainImagery(map_.pixelScale());
    std::weak_ptr<MapTile> weakTile = weak_from_this();
    auto task = cache.dataTask(url, [weakTile](std::shared_ptr<const std::vector<std::uint8_t>> body) {
        auto tile = weakTile.lock();
        if (!tile)
            return;
        if (!body) {
            tile->terrainImageryState_.cancelNetworkTask(MapTileImageryState::notLoaded);
            return;
        }
        auto decoded = ImageDecoder::decode(*body, false);
        if (!decoded)
            return; // stays loading until the tile is unloaded
        auto image = std::make_shared<const Image>(std::move(*decoded));
        MainQueue::shared().async([weakTile, image] {
            auto tile = weakTile.lock();
            if (!tile)
                return;
            tile->mapTileMesh()->setTerrainImage(image);
            tile->mapTileMesh()->rebuildVertices();
            tile->terrainImageryState_.cancelNetworkTask(MapTileImageryState::loaded);
            tile->map().markAsDirty(false);
        });
    });
    if (!task) {
        terrainImageryState_.setState(MapTileImageryState::notLoaded);
        return;
    }
    terrainImageryState_.setNetworkTask(task);
    task->resume();
}

} // namespace qz
