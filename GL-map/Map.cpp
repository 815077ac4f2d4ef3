/*
 * Builds the globe scene, advances it once per frame and takes it down in a set order. The
 * constructor hands `*this` to each component as it is made, so a component can reach only those
 * assigned before it. update() first settles outside changes (a new view size, camera requests
 * from other threads), then gives the frame to the globe's components or to AR, and places the sun
 * last. Other threads come in by two routes: the atomic flags of markAsDirty() and the main-queue
 * block of setSelectedMarker().
 */
#include "Map.h"

#include "AR/ARManager.h"
#include "Labels/LabelManager.h"
#include "Labels/LocationManager.h"
#include "MapRenderer.h"
#include "Math/SunPosition.h"
#include "Platform/Bundle.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Image/Image.h"
#include "Platform/QZMapDelegate.h"
#include "Renderer/Entities/Atmosphere.h"
#include "Renderer/Entities/Skybox.h"
#include "Renderer/Entities/SphereMesh.h"
#include "Renderer/Model/Marker.h"
#include "Renderer/Model/MarkerManager.h"
#include "Renderer/Texture.h"
#include "Support/Log.h"
#include "Tiles/MapTileImageCache.h"
#include "Tiles/MapTileQuadtree.h"
#include "Tiles/PoleCapMesh.h"

#include <chrono>
#include <iterator>

namespace qz {

namespace {
// The sun sits on a sphere of four globe radii, as far as the far plane.
constexpr double SUN_DISTANCE = 4 * EARTH_RADIUS;
constexpr double SUN_RADIUS = 100;
constexpr std::size_t TILE_MEMORY_CAPACITY = 100u << 20;
constexpr std::size_t TILE_DISK_CAPACITY = 150u << 20;
// The deep ocean of the north pole cap, so that a globe still waiting for imagery looks like one.
constexpr std::uint8_t TILE_BASE_COLOR[] = {20, 39, 64, 255};
} // namespace

Map::Map(std::weak_ptr<QZMapDelegate> delegate, std::shared_ptr<GPUView> metalView, double width,
         double height, double pixelScale, MapOptions options)
    : delegate_(std::move(delegate)), metalView_(std::move(metalView)), options_(std::move(options)),
      projection_(std::make_shared<GlobeProjection>()), bounds_(width, height), pixelScale_(pixelScale) {
    // update() needs the camera and the marker manager on every map, so both branches make them;
    // it tests for the tile quadtree and the label manager, which stay null here.
    if (!metalView_) {
        camera_ = std::make_shared<MapCamera>(this, width, height);
        markerManager_ = std::make_unique<MarkerManager>(*this);
        return;
    }
    tileImageCache_ = MapTileImageCache::make(TILE_MEMORY_CAPACITY, TILE_DISK_CAPACITY, options_);
    camera_ = std::make_shared<MapCamera>(this, width, height);
    renderer_ = std::make_unique<MapRenderer>(*this);
    markerManager_ = std::make_unique<MarkerManager>(*this);
    labelManager_ = std::make_unique<LabelManager>(*this);
    locationManager_ = std::make_unique<LocationManager>(*this);
    tileBaseTexture_ = Texture::make(
        renderer_.get(), Image{1, 1, {std::begin(TILE_BASE_COLOR), std::end(TILE_BASE_COLOR)}}, false, false);
    tileQuadtree_ = std::make_unique<MapTileQuadtree>(*this);
    atmosphere_ = std::make_unique<Atmosphere>(*this);
    createSkybox();
    northPoleMesh_ = std::make_unique<PoleCapMesh>(*this, PoleCapMeshType::north);
    southPoleMesh_ = std::make_unique<PoleCapMesh>(*this, PoleCapMeshType::south);
    sunMesh_ = std::make_shared<SphereMesh>(*this, Vector3::zero(), SUN_RADIUS, 8, 6);
    sunMesh_->setCullingDisabled(true);
    sunMesh_->setColor(Vector4(1, 1, 0, 1));
    // This entry is what gets the sun drawn. Taking "sun" out, or putting another mesh under it,
    // ends the drawing, though sunMesh_ still holds the mesh and placeSun() still moves it.
    addPersistentMesh("sun", sunMesh_);
}

void Map::createSkybox() {
    static const char *const faces[] = {"skybox-positivex", "skybox-negativex", "skybox-positivey",
                                        "skybox-negativey", "skybox-positivez", "skybox-negativez"};
    std::vector<std::string> urls;
    for (const char *face : faces) {
        auto url = Bundle::engine().url(face, "png");
        if (!url)
            qzFatalError("Failed to load skybox assets");
        urls.push_back(url->string());
    }
    skybox_ = std::make_unique<Skybox>(*this, urls, Vector3::zero());
}

// The mesh must not be null: the renderer calls it without a test.
void Map::addPersistentMesh(const std::string &identifier, std::shared_ptr<Mesh> mesh) {
    persistentMeshes_[identifier] = std::move(mesh);
}

void Map::removePersistentMesh(const std::string &identifier) {
    persistentMeshes_.erase(identifier);
}

// Members left after the body go in reverse order of declaration. tileQuadtree_ is declared before
// tileImageCache_, so without its reset it would outlive the cache. The camera must still exist
// here, as stopAR() marks its matrices dirty.
Map::~Map() {
    // AR first: its tiles and meshes refer to the renderer, the image cache and the markers.
    stopAR();
    // Tiles first: their meshes and pending loads refer to the renderer and the image cache.
    tileQuadtree_.reset();
    // Then the markers' models and instance buffers, before the renderer they were made with.
    markerManager_.reset();
}

MapTileImageCache &Map::tileImageCache() const {
    if (!tileImageCache_)
        qzFatalError("Map has no tile image cache");
    return *tileImageCache_;
}

const std::shared_ptr<Texture> &Map::noTileTexture() {
    if (!noTileTexture_) {
        auto url = Bundle::engine().url("grid", "png");
        std::vector<std::uint8_t> bytes;
        if (!url || !Texture::readFile(url->string(), bytes))
            qzFatalError("Missing engine resource grid.png");
        noTileTexture_ = Texture::make(renderer_.get(), bytes, false, false);
        if (!noTileTexture_)
            qzFatalError("Undecodable engine resource grid.png");
    }
    return noTileTexture_;
}

MapCamera &Map::camera() const {
    if (!camera_)
        qzFatalError("Map has no camera");
    return *camera_;
}

void Map::markAsDirty(bool cameraChanged) {
    if (cameraChanged) {
        if (MainQueue::shared().isMainThread())
            camera_->setDirtyMatrices(true);
        else
            cameraChangeRequested_.store(true);
    }
    // Stored after the camera request, so a thread that sees this flag set also finds the request
    // that came with it.
    needsRedraw_.store(true);
}

void Map::setSelectedMarker(std::shared_ptr<Marker> marker) {
    if (MainQueue::shared().isMainThread()) {
        selectMarkerOnMainThread(std::move(marker));
        return;
    }
    // The lock keeps the pointer's holder alive, not the map, so the map has to be destroyed on
    // the main thread, where this block runs.
    MainQueue::shared().async([lifetime = std::weak_ptr<Map *>(lifetime_), marker = std::move(marker)] {
        if (auto map = lifetime.lock())
            (*map)->selectMarkerOnMainThread(marker);
    });
}

void Map::selectMarkerOnMainThread(std::shared_ptr<Marker> marker) {
    if (auto delegate = this->delegate())
        delegate->willSelectMarker(selectedMarker_);
    // Stored before the flags change. Selecting the same marker again clears its flag and then
    // sets it, so it ends selected; a null marker just clears the selection.
    std::shared_ptr<Marker> previous = std::exchange(selectedMarker_, marker);
    if (previous)
        previous->setSelected(false);
    if (marker)
        marker->setSelected(true);
    if (auto delegate = this->delegate())
        delegate->didSelectMarker(marker);
    markAsDirty(false);
}

void Map::update(double deltaTime) {
    MapCamera &camera = this->camera();
    // setBounds() only stores the size, so the frustum is rebuilt here, when the size differs and
    // before the camera's own update.
    if (!(bounds_ == camera.frustum().viewportSize())) {
        camera.frustum().setViewportSize(bounds_);
        camera.frustum().update();
    }
    // Reads and clears in one atomic step, so a request arriving just afterwards stays for the
    // next frame.
    if (cameraChangeRequested_.exchange(false))
        camera.setDirtyMatrices(true);

    if (arActive_) {
        arManager_->update(deltaTime);
    } else {
        camera.update(deltaTime);
        if (tileQuadtree_)
            tileQuadtree_->update();
        markerManager_->update();
        // After the markers, so that captions follow them.
        if (labelManager_)
            labelManager_->update();
    }

    placeSun();
}

void Map::startAR(const LatLon &latLon, std::shared_ptr<ARSession> session) {
    if (arManager_ || arActive_ || !renderer_)
        return;
    arManager_ = ARManager::make(*this, latLon, std::move(session));
    // Raised only once the manager exists: update() goes by this flag and then uses the manager
    // without a test.
    arActive_ = true;
    markAsDirty(true);
}

void Map::stopAR() {
    if (!arManager_ || !arActive_)
        return;
    // Flag and pointer are both cleared before the teardown, so a stopAR() called from within it
    // returns at the test above.
    arActive_ = false;
    // Kept until the teardown is over: a session callback may be what stops AR.
    const std::shared_ptr<ARManager> manager = std::move(arManager_);
    manager->teardownAR();
    markAsDirty(true);
}

void Map::placeSun() {
    Vector3 direction;
    if (isDynamicSunEnabled_) {
        const LatLon subsolar = SunPosition::subsolarPoint(std::chrono::system_clock::now(), EARTH_RADIUS);
        direction = projection_->latLonToWorldPosition(subsolar).normalized();
    } else {
        // Behind the viewer, so the lit side always faces the camera.
        direction = camera().eye().normalized();
    }
    // With the dynamic sun off and the eye at (0, 0, 2R), R being EARTH_RADIUS, direction is (0,
    // 0, 1) and the sun stands at (0, 0, 4R).
    sun_.setPosition(direction * SUN_DISTANCE);
    // Points from the globe's centre towards the sun, not from the sun to the ground.
    sun_.setDirection(direction);
    if (sunMesh_)
        sunMesh_->transform()->setPos(sun_.position());
}

} // namespace qz
