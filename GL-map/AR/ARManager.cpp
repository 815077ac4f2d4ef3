/*
 * Lays a square of map tiles and the aircraft near a target coordinate on a real surface, over the
 * camera image. A session supplies frames, and the first plane it reports while nothing is placed
 * becomes the table's anchor. Each update turns the current frame into matrices, placements and
 * marker bins, which drawing and tap tests then read. AR borrows the map's own camera and marker
 * manager for this, so teardown has to hand their state back before the globe is shown again.
 */
#include "AR/ARManager.h"

#include "AR/ARCameraPreview.h"
#include "AR/ARMapTileMesh.h"
#include "AR/ARPointCloudMesh.h"
#include "Camera/MapCamera.h"
#include "Camera/ScreenPoint.h"
#include "Map.h"
#include "MapRenderer.h"
#include "Math/Intersection/RaySphereIntersection.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Renderer/Mesh.h"
#include "Renderer/Model/BatchedModel.h"
#include "Renderer/Model/Marker.h"
#include "Renderer/Model/MarkerManager.h"
#include "Renderer/Model/Model.h"
#include "Support/Log.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

namespace qz {

namespace {
// The application's flight path meshes, drawn on the table too.
constexpr const char *FLIGHT_PATH_MESHES[] = {"flightPath", "flightPathEstimated"};
constexpr double INITIAL_SCENE_SCALE = 0.5;

double secondsSince1970() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// These matrices keep their translation in the m41, m42 and m43 elements.
Vector3 translationOf(const Matrix4 &m) {
    return Vector3(m.m41, m.m42, m.m43);
}
} // namespace

// Starting is a separate step because the session may call back as soon as it runs, and those
// callbacks use shared_from_this(), which needs a shared_ptr that already owns the manager.
std::shared_ptr<ARManager> ARManager::make(Map &map, const LatLon &targetLatLon,
                                           std::shared_ptr<ARSession> session) {
    if (!map.renderer())
        qzFatalError("ARManager needs the map's renderer");
    auto manager = std::shared_ptr<ARManager>(new ARManager(map, targetLatLon));
    manager->start(std::move(session));
    return manager;
}

// The globe camera is copied now, before the first update overwrites its near and far planes and
// its projection; restoreGlobeCamera() reads this copy.
ARManager::ARManager(Map &map, const LatLon &targetLatLon) : map_(map), targetLatLon_(targetLatLon) {
    const MapCamera &camera = map_.camera();
    globeCamera_ = {camera.transform()->pos(), camera.transform()->rot(),
                    camera.heightAboveEarth(), camera.tilt(),
                    camera.frustum().near(),   camera.frustum().far()};
}

// The session can be shared with the caller and outlive the manager, so its pointer back is
// cleared.
ARManager::~ARManager() {
    if (session_)
        session_->setDelegate(nullptr);
}

void ARManager::start(std::shared_ptr<ARSession> session) {
    setSceneScale(INITIAL_SCENE_SCALE);
    cameraPreview_ = std::make_unique<ARCameraPreview>(map_);
    pointCloudMesh_ = std::make_unique<ARPointCloudMesh>(map_);
    // A session passed in is used as it is. If none can be made, the error becomes the status
    // text, session_ stays null and update() returns at once, though the tiles are still built.
    if (!session) {
        ARSessionResult made = makeARSession(map_.options().arSession);
        if (made.error)
            setSessionStatus(made.error->message);
        session = std::move(made.session);
    }
    session_ = std::move(session);
    if (session_) {
        // The delegate is set before the session runs, so that its first events are not missed.
        session_->setDelegate(this);
        ARWorldTrackingConfiguration configuration;
        configuration.planeDetection = ARWorldTrackingConfiguration::PlaneDetection::horizontal;
        session_->run(configuration);
    }
    buildTileGrid();
}

void ARManager::buildTileGrid() {
    const MapTileCoord centre = ARProjection::latLonToTileCoord(targetLatLon_, TILE_ZOOM);
    // The grid reaches k tiles to either side of the centre: a size of 3 gives k = 1, offsets -1
    // to 1 and 9 tiles. The size has to be odd to be met exactly, since 4 would give k = 2 and 5
    // tiles a side.
    const int k = TILE_GRID_SIZE / 2;
    for (int y = centre.y() - k; y <= centre.y() + k; ++y)
        for (int x = centre.x() - k; x <= centre.x() + k; ++x) {
            auto tile = ARMapTileMesh::make(map_, MapTileCoord(x, y, TILE_ZOOM), projection_.tileWidth,
                                            projection_.tileHeight);
            // The target's tile sits at the origin and the others at whole tile steps from it, so
            // the tile one column up in x lies at (tileWidth, 0, 0).
            tile->setLocalMatrix(Matrix4::fromTranslation(Vector3(
                (x - centre.x()) * projection_.tileWidth, 0, (y - centre.y()) * projection_.tileHeight)));
            mapTiles_.push_back(std::move(tile));
        }
    projection_.fitToTile(centre);
}

// The scale is held in the field, in the projection that places the aircraft and in the scene
// transform. Change it through this method, or aircraft and tiles would disagree.
void ARManager::setSceneScale(double scale) {
    sceneScale_ = scale;
    projection_.sceneScale = scale;
    sceneTransform_.setScale(Vector3(scale, scale, scale));
}

// The sign is flipped for the transform alone; sceneRotation_ keeps the caller's value.
void ARManager::setSceneRotation(double rotation) {
    sceneRotation_ = rotation;
    sceneTransform_.setRot(Quaternion::fromAxisAngle(Vector4(0, 1, 0, -rotation)));
}

// An unchanged status is not reported again, so repeated tracking events do not flood the
// delegate. The new value is stored before the call, so a delegate that reads it back sees the
// current one.
void ARManager::setSessionStatus(std::optional<std::string> status) {
    if (status == sessionStatus_)
        return;
    sessionStatus_ = std::move(status);
    if (auto delegate = this->delegate())
        delegate->sessionStatusDidChange(sessionStatus_);
}

void ARManager::update(double) {
    if (!session_)
        return;
    const std::shared_ptr<const ARFrame> frame = session_->currentFrame();
    if (!frame)
        return;
    const Vector2 &viewport = map_.camera().frustum().viewportSize();
    // The texture coordinates depend on the viewport here, so they are rewritten when its size
    // changes and not for every frame.
    if (!(viewport == viewportSize_)) {
        cameraPreview_->updateDisplayTransform(*frame, viewport);
        viewportSize_ = viewport;
    }
    // Comparing pointers is enough to spot a new image: previewFrame_ keeps the last frame alive,
    // so a later frame cannot reuse its address.
    if (frame != previewFrame_) {
        cameraPreview_->updateCameraTextures(*frame);
        previewFrame_ = frame;
        map_.markAsDirty(false);
    }
    updateSimulation(*frame);
    updateSharedUniforms(*frame);
    updateAnchors(*frame);
    // Comes last, once the camera matrices and the visible markers for this frame are set.
    map_.renderer()->updateDynamicBuffers();
}

void ARManager::updateSimulation(const ARFrame &frame) {
    MarkerManager &markerManager = map_.markerManager();
    const auto near = markerManager.markersWithinRadius(targetLatLon_, SELECTION_RADIUS_METERS);
    // Collected for the removal below, which drops each held aircraft whose identifier is not
    // among those near the target.
    std::unordered_set<std::string> nearIdentifiers;
    for (const auto &marker : near) {
        nearIdentifiers.insert(marker->identifier());
        if (marker->coordinate().height() >= MINIMUM_HEIGHT_METERS &&
            !markers_.contains(marker->identifier()))
            markers_.emplace(marker->identifier(), ARMarker(marker));
    }
    // An aircraft that came down below 300 ft stays while it is near.
    std::erase_if(markers_, [&](const auto &entry) { return !nearIdentifiers.contains(entry.first); });

    // Feature points are drawn only until the table is placed, so their upload stops then.
    if (!isPlaced())
        pointCloudMesh_->updatePoints(frame.rawFeaturePoints);

    MapCamera &camera = map_.camera();
    if (camera.sceneState())
        camera.sceneState()->currentTS = secondsSince1970();

    // Every aircraft is drawn with its base model, at its table placement.
    const auto &models = markerManager.models();
    // Bin i holds the markers drawn with models[i], so the bins must match the model list in size
    // and order. A marker whose base model is found at position 2 goes into bins[2].
    MarkerManager::MarkerBins bins(models.size());
    std::vector<std::shared_ptr<Marker>> visible;
    for (auto &[identifier, arMarker] : markers_) {
        const std::shared_ptr<Marker> &marker = arMarker.mapMarker();
        marker->update(true);
        const auto &baseModel = marker->modelSet().baseModel;
        // An aircraft without a base model, or with one the manager does not list, is left out of
        // the drawing but stays in markers_.
        if (!baseModel)
            continue;
        const auto model = std::find_if(models.begin(), models.end(),
                                        [&](const auto &candidate) { return *candidate == *baseModel; });
        if (model == models.end())
            continue;
        // Overwrites the marker's globe matrix with its table placement; teardownAR() has the
        // globe matrix computed again.
        marker->transform()->setMatrix(arMarker.transform().matrix());
        bins[model - models.begin()].push_back(marker);
        visible.push_back(marker);
    }
    markerManager.setVisibleMarkerBins(std::move(bins));
    markerManager.setVisibleMarkers(std::move(visible));
}

void ARManager::updateSharedUniforms(const ARFrame &frame) {
    MapCamera &camera = map_.camera();
    MapCameraFrustum &frustum = camera.frustum();
    const Vector2 &viewport = frustum.viewportSize();
    projectionMatrix_ = frame.camera.projectionMatrix(viewport, NEAR_PLANE, FAR_PLANE);
    viewMatrix_ = frame.camera.viewMatrix();
    // Read from right to left: scale and rotate the scene, move it to the anchor, then into camera
    // space. The translation of the inverse is therefore the eye in the table's own coordinates,
    // where the tap tests measure distances to the aircraft.
    modelViewMatrix_ = viewMatrix_ * anchorMatrix_ * sceneTransform_.matrix();
    cameraEye_ = translationOf(modelViewMatrix_.inverse());
    const Matrix4 &pose = frame.camera.transform;
    cameraForward_ = Vector3(pose.m31, pose.m32, pose.m33).normalized();
    // An estimate of 1000 gives an intensity of 1. Without an estimate the previous value stays.
    if (frame.lightEstimate)
        ambientIntensity_ = frame.lightEstimate->ambientIntensity / 1000;

    // The frustum's own matrices (the pixel mapping the labels and sprites use) for the AR depth range.
    frustum.setNear(NEAR_PLANE);
    frustum.setFar(FAR_PLANE);
    frustum.update();
    camera.updateMatrices();
    // Set after update(), which builds the frustum's own projection; in the other order the device
    // camera's projection would be lost.
    frustum.setProjectionMatrix(projectionMatrix_);
}

void ARManager::updateAnchors(const ARFrame &frame) {
    if (!arAnchor_)
        return;
    // Matches the anchor added by placeMeshOnPlaneAnchor() by identifier and passes over detected
    // planes. A frame that does not hold it, such as one captured before it was added, leaves the
    // last placement in force.
    const auto anchor = std::find_if(frame.anchors.begin(), frame.anchors.end(), [this](const auto &a) {
        return a->identifier() == arAnchor_->identifier() && !dynamic_cast<const ARPlaneAnchor *>(a.get());
    });
    if (anchor == frame.anchors.end())
        return;
    // The table map lies level whatever the plane's rotation.
    anchorMatrix_ = Matrix4::fromTranslation(translationOf((*anchor)->transform()));
    // Placement is repeated on each update with the anchor in view, so moving aircraft and a
    // changed scene scale are both picked up.
    for (auto &[identifier, marker] : markers_)
        marker.place(projection_);
    for (const auto &tile : mapTiles_)
        tile->setModelMatrix(tile->localMatrix());
}

// Order matters: the camera image writes no depth and has to come first, or it would paint over
// the rest. Feature points follow while nothing is placed; afterwards tiles, aircraft and flight
// paths take their place.
void ARManager::render(GPURenderCommandEncoder &encoder) {
    MapRenderer &renderer = *map_.renderer();
    encoder.setFrontFacingWinding(GPUWinding::counterClockwise);
    encoder.setCullMode(GPUCullMode::back);
    encoder.setTriangleFillMode(GPUTriangleFillMode::fill);
    encoder.setDepthStencilState(renderer.defaultDepthState());
    encoder.setFragmentBuffer(renderer.cameraUniformBuffer(), 0, 0);
    if (cameraPreview_)
        cameraPreview_->render(encoder);
    if (!isPlaced()) {
        if (pointCloudMesh_)
            pointCloudMesh_->render(encoder);
        return;
    }
    for (const auto &tile : mapTiles_)
        tile->render(encoder);
    map_.markerManager().render(encoder);
    for (const char *identifier : FLIGHT_PATH_MESHES) {
        // Looked up by name on every draw, so the application can add, remove or disable a path
        // without telling the manager.
        const auto &meshes = map_.persistentMeshes();
        if (const auto mesh = meshes.find(identifier);
            mesh != meshes.end() && !mesh->second->isRenderingDisabled())
            mesh->second->render(encoder);
    }
}

void ARManager::handleTap(const Vector2 &point) {
    if (!isPlaced())
        return;
    // The delegate may drop the last reference to the manager during its callback; this one keeps
    // it alive until the method returns.
    const auto keepAlive = shared_from_this();
    const ARMarker *hit = markerAtPoint(point);
    // A tap that hits nothing is reported too, with a null marker.
    if (auto delegate = this->delegate())
        delegate->didSelectMarker(hit ? hit->mapMarker() : nullptr);
}

// Tries a ray against enlarged bounding spheres first, then falls back to the distance on screen,
// which helps with aircraft too small to hit.
ARMarker *ARManager::markerAtPoint(const Vector2 &point) {
    const MapCamera &camera = map_.camera();
    const Vector2 &viewport = camera.frustum().viewportSize();
    // The ray through the point, from the AR camera's own projection: the frustum's field of view
    // is not the device camera's.
    const Matrix4 inverse = (projectionMatrix_ * modelViewMatrix_).inverse();
    // Turns the point into clip coordinates from -1 to 1, with y flipped because screen y runs
    // down. In a viewport of 800 by 600 the point (200, 150) becomes (-0.5, 0.5).
    const double x = 2 * point.x / viewport.x - 1, y = 1 - 2 * point.y / viewport.y;
    const Vector4 nearPoint = inverse * Vector4(x, y, -1, 1);
    const Vector4 farPoint = inverse * Vector4(x, y, 1, 1);
    const Vector3 direction = (farPoint.xyz() / farPoint.w - nearPoint.xyz() / nearPoint.w).normalized();

    std::vector<ARMarker *> candidates;
    for (auto &[identifier, marker] : markers_)
        candidates.push_back(&marker);
    // Nearest centre first, so that of two aircraft in line the one in front is chosen.
    std::stable_sort(candidates.begin(), candidates.end(), [this](const ARMarker *a, const ARMarker *b) {
        return cameraEye_.distance(a->boundingSphere().center) <
               cameraEye_.distance(b->boundingSphere().center);
    });
    for (ARMarker *marker : candidates) {
        const BoundingSphere &sphere = marker->boundingSphere();
        // The radius is doubled for easier tapping: a sphere of radius 0.5 is hit by a ray passing
        // within 1 of its centre.
        if (raySphereIntersection(cameraEye_, direction, sphere.center, 2 * sphere.radius))
            return marker;
    }
    return markerDrawnNear(point);
}

ARMarker *ARManager::markerDrawnNear(const Vector2 &point) {
    const Vector2 &viewport = map_.camera().frustum().viewportSize();
    const Matrix4 viewProjection = projectionMatrix_ * modelViewMatrix_;
    ARMarker *nearest = nullptr;
    // Serves as both the limit and the best distance so far, so a marker further from the point
    // than this is not chosen. One exactly at the limit still counts, and of two at equal distance
    // the later one wins.
    double nearestDistance = MIN_PICK_RADIUS;
    for (auto &[identifier, marker] : markers_) {
        const Vector4 clip = viewProjection * Vector4(marker.boundingSphere().center, 1);
        // Behind the camera.
        if (clip.w <= 0)
            continue;
        const double distance = screenPointOfClipPoint(clip, viewport).distance(point);
        if (distance <= nearestDistance) {
            nearest = &marker;
            nearestDistance = distance;
        }
    }
    return nearest;
}

std::optional<ARHitTestResult> ARManager::hitTest(const Vector2 &point) const {
    const std::shared_ptr<const ARFrame> frame = session_ ? session_->currentFrame() : nullptr;
    if (!frame)
        return std::nullopt;
    const Vector2 &viewport = map_.camera().frustum().viewportSize();
    // Dividing by the viewport gives fractions, so (200, 150) in 800 by 600 becomes (0.25, 0.25);
    // the inverse display transform then carries that to the camera image, where the frame's hit
    // test works.
    const Vector2 imagePoint = frame->displayTransform(viewport).inverse() * (point / viewport);
    auto results = frame->hitTest(imagePoint, ARHitTestResultType::existingPlaneUsingExtent);
    if (results.empty())
        return std::nullopt;
    return results.front();
}

bool ARManager::placeMeshOnPlaneAnchor(const ARPlaneAnchor &plane) {
    if (!session_)
        return false;
    const auto keepAlive = shared_from_this();
    // The table gets an anchor of its own at the plane's pose, with its own identifier for
    // updateAnchors() to look for.
    arAnchor_ = std::make_shared<const ARAnchor>(plane.transform());
    session_->add(arAnchor_);
    if (auto delegate = this->delegate())
        delegate->didPlaceMap();
    return true;
}

// Works without a session or a frame. Tiles, aircraft and the running session are kept, so the
// next plane added can place the table again.
void ARManager::resetSession() {
    const auto keepAlive = shared_from_this();
    // The frame's anchor list is held by `frame` for the whole loop, so removing anchors from the
    // session does not disturb the iteration.
    if (session_)
        if (const auto frame = session_->currentFrame())
            for (const auto &anchor : frame->anchors)
                session_->remove(*anchor);
    arAnchor_.reset();
    if (pointCloudMesh_)
        pointCloudMesh_->setNumPoints(0);
    map_.markAsDirty(false);
    if (auto delegate = this->delegate())
        delegate->didResetSession();
}

void ARManager::restoreGlobeCamera() {
    MapCamera &camera = map_.camera();
    MapCameraFrustum &frustum = camera.frustum();
    camera.transform()->setPos(globeCamera_.position);
    camera.transform()->setRot(globeCamera_.rotation);
    camera.setHeightAboveEarth(globeCamera_.heightAboveEarth);
    camera.setTilt(globeCamera_.tilt);
    frustum.setNear(globeCamera_.near);
    frustum.setFar(globeCamera_.far);
    // The projection was the device camera's: rebuild the frustum's own.
    frustum.markAsDirty();
    camera.setDirtyMatrices(true);
}

// The session is silenced before anything is taken down, so no event reaches a half-dismantled
// manager. Clearing session_ at the end makes later update() calls return at once.
void ARManager::teardownAR() {
    if (session_) {
        session_->pause();
        session_->setDelegate(nullptr);
    }
    // The aircraft go back to their globe placement at their next matrix read.
    for (auto &[identifier, marker] : markers_)
        marker.mapMarker()->transform()->setMatrixNeedsUpdate(true);
    markers_.clear();
    map_.markerManager().setVisibleMarkerBins(std::nullopt);
    map_.markerManager().setVisibleMarkers({});
    restoreGlobeCamera();
    map_.markAsDirty(true);
    // The tiles are destroyed explicitly before their pointers are dropped, as is the point cloud
    // below.
    for (const auto &tile : mapTiles_)
        tile->destroy();
    mapTiles_.clear();
    if (pointCloudMesh_)
        pointCloudMesh_->destroy();
    pointCloudMesh_.reset();
    cameraPreview_.reset();
    session_.reset();
}

// Just the first plane in the list is used, and later ones are ignored while the table stands.
// Other anchors, including the table's own, are passed over.
void ARManager::sessionDidAdd(ARSession &, const std::vector<std::shared_ptr<const ARAnchor>> &anchors) {
    if (isPlaced())
        return;
    for (const auto &anchor : anchors)
        if (const auto *plane = dynamic_cast<const ARPlaneAnchor *>(anchor.get())) {
            placeMeshOnPlaneAnchor(*plane);
            return;
        }
}

void ARManager::sessionCameraDidChangeTrackingState(ARSession &, const ARCamera &camera) {
    if (camera.trackingState == ARTrackingState::normal)
        setSessionStatus(std::nullopt);
    else
        setSessionStatus(
            std::string(trackingStateDescription(camera.trackingState, camera.trackingStateReason)));
}

// An interruption discards the anchors and the placement, so the table waits for a newly added
// plane.
void ARManager::sessionWasInterrupted(ARSession &) {
    resetSession();
}

void ARManager::sessionDidFailWithError(ARSession &, const ARSessionError &error) {
    // Reporting the status can already release the manager, and resetSession() still has to run
    // after it. The message goes first, so the delegate knows the cause when it hears of the
    // reset.
    const auto keepAlive = shared_from_this();
    setSessionStatus(error.message);
    resetSession();
}

} // namespace qz
