/*
 * Each frame, update runs the current animation, rebuilds dirty matrices and publishes a scene
 * state holding the culling volume. updateMatrices lets the host delegate, an overriding animation
 * or applyOrbitMatrices supply the view and model matrices, then derives the inverse, eye-relative
 * and projected matrices and the eye. Picking, axes and screen projection read those derived
 * values, so they answer for the last rebuild, not for a tilt, height or transform set since.
 */
#include "Camera/MapCamera.h"

#include "AR/ARManager.h"
#include "Camera/ScreenPoint.h"

#include "Map.h"
#include "Math/GlobeProjection.h"
#include "Math/Intersection/Occluder.h"
#include "Math/Intersection/RaySphereIntersection.h"
#include "Math/Math.h"
#include "Math/Quaternion.h"
#include "Math/Vector4.h"
#include "Platform/QZMapDelegate.h"

#include <chrono>
#include <cmath>

namespace qz {

namespace {

// Heights in world units at which markers are refreshed less often the closer the camera is.
constexpr double MARKER_FREQUENCY_HEIGHT = 6378.137;

double wallClockSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// With w = 0 the matrix's translation drops out, so only the turn reaches the result.
Vector3 directionThrough(const Matrix4 &m, const Vector4 &direction) {
    const Vector4 world = m * direction;
    return world.xyz().normalized();
}

} // namespace

MapCamera::MapCamera(Map *map, double width, double height)
    : frustum_(Vector2(width, height)), map_(map), transform_(std::make_shared<Transform>()) {}

// Unforced, this leaves a non-cancellable animation running; forced, it stops whatever is
// installed.
void MapCamera::cancelAnimation(bool force) {
    if (!force && (!animation_ || !animation_->cancellable()))
        return;
    // Keep it alive through its callback, which runs before the slot is cleared.
    std::shared_ptr<MapCameraAnimation> cancelled = animation_;
    if (cancelled)
        cancelled->willCancel(*this);
    // An animation that willCancel installs is dropped here too.
    animation_.reset();
}

// Asks for no redraw, unlike setHeightAboveEarth; the new tilt shows at the next matrix rebuild.
void MapCamera::setTilt(double tilt) {
    tilt_ = Math::clamp(tilt, minTilt_, maxTilt_);
}

void MapCamera::setHeightAboveEarth(double height) {
    heightAboveEarth_ = Math::clamp(height, minCameraHeight_, maxCameraHeight_);
    requestRedraw();
}

void MapCamera::requestRedraw() {
    if (map_)
        map_->markAsDirty(true);
}

Vector3 MapCamera::up() const {
    return directionThrough(invModelViewMatrix_, Vector4(0, 1, 0, 0));
}

Vector3 MapCamera::right() const {
    return directionThrough(invModelViewMatrix_, Vector4(1, 0, 0, 0));
}

// The camera looks along its negative z axis, hence the sign.
Vector3 MapCamera::forward() const {
    return -directionThrough(invModelViewMatrix_, Vector4(0, 0, 1, 0));
}

// The angle grows clockwise on screen: north straight up gives -90°, straight down 90°.
// northUpCorrection relies on -90° meaning up.
double MapCamera::headingNorth() const {
    const Quaternion q = Quaternion::fromRotationMatrix(modelViewMatrix_);
    const Vector3 north = (q * Vector3(0, 1, 0)).normalized();
    if (north.y == 0)
        return 0;
    return std::atan2(-north.y, north.x);
}

LatLon MapCamera::cartographicPosition() const {
    const std::optional<Vector3> centre = cartesianAtViewportPoint(Vector2(0.5, 0.5));
    if (!centre)
        return LatLon(0, 0, 0);
    return GlobeProjection().worldPositionToLatLon(*centre);
}

std::optional<Vector3> MapCamera::cartesianAtViewportPoint(const Vector2 &point) const {
    const Vector2 &size = frustum_.viewportSize();
    return globePointAlongViewportRay(point.x * size.x, point.y * size.y);
}

std::optional<Vector3> MapCamera::globePointAlongViewportRay(double screenX, double screenY) const {
    const Vector3 direction = rayDirectionThroughScreenPoint(Vector2(screenX, screenY));
    const auto hit = raySphereIntersection(eye_, direction, Vector3::zero(), EARTH_RADIUS);
    if (!hit)
        return std::nullopt;
    // From inside the sphere the near hit lies behind the eye, so the far one is taken.
    const double t = hit->near > 0 ? hit->near : hit->far;
    return eye_ + direction * t;
}

Vector3 MapCamera::rayDirectionThroughScreenPoint(const Vector2 &point) const {
    const Vector2 &size = frustum_.viewportSize();
    // Maps the point onto the near plane, flipping y because screen y grows downwards. In a
    // 400-point-wide viewport, x = 100 lands a quarter of the way from left to right; y = 0 lands
    // on top.
    const Vector4 nearPoint(point.x / size.x * (frustum_.right() - frustum_.left()) + frustum_.left(),
                            (1 - point.y / size.y) * (frustum_.top() - frustum_.bottom()) + frustum_.bottom(),
                            -frustum_.near(), 1);
    const Vector3 world = (invModelViewMatrix_ * nearPoint).xyz();
    return (world - eye_).normalized();
}

// Subtracting the eye first keeps large globe coordinates out of the matrix product. The eye and
// the matrix must come from the same rebuild.
Vector2 MapCamera::convertWorldPointToScreenPoint(const Vector3 &worldPosition) const {
    return screenPointOfClipPoint(projModelViewRTEMatrix_ * Vector4(worldPosition - eye_, 1),
                                  frustum_.viewportSize());
}

void MapCamera::lookAt(const LatLon &latLon) {
    // The pick below reads the derived matrices, so they must match the current transform first.
    updateMatrices();
    const Vector3 target = GlobeProjection().latLonToWorldPosition(latLon);
    const Vector2 &size = frustum_.viewportSize();
    const std::optional<Vector3> centre = globePointAlongViewportRay(size.x * 0.5, size.y * 0.5);
    // With no globe under the centre there is nothing to turn from, and the height stays unchanged
    // as well.
    if (!centre)
        return;
    const Quaternion r = Quaternion::getRotation(*centre, target);
    // r takes the centre to the target; its conjugate brings the target to the centre. Multiplying
    // on the right applies it in globe coordinates, before the existing rotation.
    transform_->setRot(transform_->rot() * Quaternion(-r.x, -r.y, -r.z, r.w));
    setHeightAboveEarth(latLon.height());
    requestRedraw();
}

MapCameraState MapCamera::snapshot() const {
    MapCameraState state;
    // A fresh object, so later turns of the live transform do not alter the snapshot.
    state.transform = std::make_shared<Transform>();
    state.transform->setPos(transform_->pos());
    state.transform->setRot(transform_->rot());
    state.eye = eye_;
    state.frustumNear = frustum_.near();
    state.frustumFar = frustum_.far();
    state.projectionMatrix = frustum_.projectionMatrix();
    state.viewMatrix = viewMatrix_;
    state.modelMatrix = modelMatrix_;
    state.heightAboveEarth = heightAboveEarth_;
    state.tilt = tilt_;
    return state;
}

void MapCamera::restoreSnapshot(const MapCameraState &state) {
    setHeightAboveEarth(state.heightAboveEarth);
    // Lasts only while the frustum is clean: a near or far that differs below marks it dirty, and
    // the next rebuild recomputes the projection.
    frustum_.setProjectionMatrix(state.projectionMatrix);
    frustum_.setNear(state.frustumNear);
    frustum_.setFar(state.frustumFar);
    viewMatrix_ = state.viewMatrix;
    modelMatrix_ = state.modelMatrix;
    setTilt(state.tilt);
    // The state's eye is not copied back; the next rebuild derives it from the matrices.
    dirtyMatrices_ = true;
    // The state's object is adopted, not copied, so later turns show in that state too.
    if (state.transform)
        transform_ = state.transform;
}

void MapCamera::applyOrbitMatrices() {
    const Quaternion tiltRotation = Quaternion::fromAxisAngle(Vector4(1, 0, 0, -tilt_ * DEG2RAD));
    const Vector3 tiltedZ = tiltRotation * Vector3(0, 0, 1);
    // Heading, in radians unlike tilt, turns about the tilted ground normal, so it leaves the tilt
    // angle unchanged.
    const Quaternion headingRotation = Quaternion::fromAxisAngle(Vector4(tiltedZ, -heading_));
    transform_->setPos(Vector3(0, 0, -distanceFromEarthOrigin()));
    const double h = heightAboveEarth_;
    // The ground under the centre sits at z = -h: with h half the earth radius, the globe's centre
    // is at -1.5 radii and its nearest surface at -0.5. Read right to left, the product moves that
    // point to the origin, tilts and turns there, then moves it back.
    viewMatrix_ = Matrix4::fromTranslation(Vector3(0, 0, -h)) * Matrix4::fromQuaternion(headingRotation) *
                  Matrix4::fromQuaternion(tiltRotation) * Matrix4::fromTranslation(Vector3(0, 0, h));
    modelMatrix_ = transform_->matrix();
}

void MapCamera::updateMatrices() {
    frustum_.update();

    // A delegate is asked even while an animation overrides the matrices, so the host has to check
    // overridesCameraUpdates itself.
    std::shared_ptr<QZMapDelegate> delegate = map_ ? map_->delegate() : nullptr;
    if (delegate)
        delegate->willUpdateCamera(*this);
    else if (!animation_ || !animation_->overridesCameraUpdates())
        applyOrbitMatrices();

    // While AR runs the device camera's pose and lens replace the globe view.
    const ARManager *ar = map_ && map_->arActive() ? map_->arManager() : nullptr;
    const Matrix4 &projection = ar ? ar->projectionMatrix() : frustum_.projectionMatrix();
    modelViewMatrix_ = ar ? ar->modelViewMatrix() : viewMatrix_ * modelMatrix_;
    invModelViewMatrix_ = modelViewMatrix_.inverse();
    // Without translation the matrix expects positions relative to the eye.
    modelViewRTEMatrix_ = modelViewMatrix_;
    modelViewRTEMatrix_.m41 = 0;
    modelViewRTEMatrix_.m42 = 0;
    modelViewRTEMatrix_.m43 = 0;
    projModelViewMatrix_ = projection * modelViewMatrix_;
    projModelViewRTEMatrix_ = projection * modelViewRTEMatrix_;

    // Holds the eye of the previous rebuild, which may belong to the same frame if an animation or
    // lookAt rebuilt already.
    prevEye_ = eye_;
    // The camera-space origin in world space is the translation of the inverse.
    eye_ = Vector3(invModelViewMatrix_.m41, invModelViewMatrix_.m42, invModelViewMatrix_.m43);
}

void MapCamera::update(double deltaTime) {
    const double now = wallClockSeconds();

    if (animation_) {
        // The animation may replace or cancel itself during its update.
        std::shared_ptr<MapCameraAnimation> running = animation_;
        running->update(*this, now, deltaTime);
        dirtyMatrices_ = true;
    }

    bool cameraDirty = false;
    if (dirtyMatrices_) {
        updateMatrices();
        // Cleared after the rebuild, so a dirty mark set by the delegate during it causes no
        // second one.
        dirtyMatrices_ = false;
        cameraDirty = true;
    }

    sceneState_ =
        MapSceneState{this, cameraDirty, computeCullingVolume(), deltaTime, now, MapRenderPass::normal};

    // Grows linearly with height: half the threshold gives 5, and below about 32 units the floor
    // of 0.05 holds. Above the threshold it jumps to 30.
    markerUpdateFrequency_ = Math::clamp(heightAboveEarth_ / MARKER_FREQUENCY_HEIGHT * 10, 0.05, 15.0);
    if (heightAboveEarth_ > MARKER_FREQUENCY_HEIGHT)
        markerUpdateFrequency_ = 30;
}

// The eye and axes come from the last rebuild, so update calls this after updateMatrices.
CullingVolume MapCamera::computeCullingVolume() {
    CullingVolume volume = frustum_.computeCullingVolume(eye_, forward(), up());
    volume.occluders.push_back(Occluder(Vector3::zero(), EARTH_RADIUS, eye_));
    return volume;
}

} // namespace qz
