#include "Camera/MapCameraFollowSplineAnimation.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraAnimationSupport.h"
#include "Math/Easing.h"
#include "Math/Math.h"
#include "Math/Vector4.h"
#include "Renderer/Model/Marker.h"
#include "Support/Log.h"

namespace qz {

namespace {
// The chase point: four bounding radii behind the marker, raised 15° towards its up axis.
constexpr double CHASE_DISTANCE_RADII = 4;
constexpr double CHASE_ELEVATION = -15 * DEG2RAD;
} // namespace

MapCameraFollowSplineAnimation::MapCameraFollowSplineAnimation(MapCamera &camera,
                                                               std::shared_ptr<Marker> target,
                                                               const Vector3 &, double duration,
                                                               std::function<void()> completion)
    : duration_(duration), marker_(std::move(target)), startEye_(camera.eye()), startTilt_(camera.tilt()),
      startUp_((camera.invModelViewMatrix() * Vector4(0, 1, 0, 0)).xyz().normalized()),
      completion_(std::move(completion)) {}

void MapCameraFollowSplineAnimation::update(MapCamera &camera, double currentTS, double deltaTime) {
    if (!marker_ || !marker_->selected()) {
        finish(camera, false);
        return;
    }
    const double progress = duration_ > 0 ? elapsedTime_ / duration_ : 1;
    const double e = Math::clamp(Easing::quinticEaseOut(progress), 0.0, 1.0);
    camera.setTilt(startTilt_ * (1 - e) + e * camera.maxTilt());

    if (!camera.sceneState())
        qzFatalError("The follow animation needs the camera's scene state");
    // The marker's update reads this frame's times, but the camera rebuilds its scene state only after
    // the animation has run.
    MapSceneState &sceneState = camera.sceneState().value();
    sceneState.deltaTime = deltaTime;
    sceneState.currentTS = currentTS;
    marker_->update(true);

    const Transform &markerTransform = *marker_->transform();
    const Vector3 position = markerTransform.pos();
    const Quaternion q = markerTransform.rot();
    const Vector3 right = q * Vector3(1, 0, 0);
    const Vector3 forward = q * Vector3(0, 0, -1);
    const Vector3 markerUp = q * Vector3(0, 1, 0);
    const double radius = marker_->boundingSphere().radius;

    const Quaternion raise(right * std::sin(CHASE_ELEVATION / 2), std::cos(CHASE_ELEVATION / 2));
    const Vector3 offset = raise * (forward * (-CHASE_DISTANCE_RADII * radius));
    const Vector3 eye = startEye_ + ((position + offset) - startEye_) * e;
    // The up axis settles in the first half of the flight.
    const double m = duration_ > 0 ? Math::clamp(elapsedTime_ / (duration_ / 2), 0.0, 1.0) : 1;
    const Vector3 up = startUp_ + (markerUp - startUp_) * m;

    camera.transform()->lookAt(eye, position, up);
    camera.setModelMatrix(camera.transform()->matrix());
    camera.setViewMatrix(Matrix4::identity());
    camera.setHeightAboveEarth(camera.eye().length() - EARTH_RADIUS);
    MapCameraAnimationSupport::requestFrame(camera);
    camera.updateMatrices();

    if (e < 1) {
        elapsedTime_ += deltaTime;
        return;
    }
    finish(camera, true);
}

void MapCameraFollowSplineAnimation::finish(MapCamera &camera, bool completed) {
    if (completed && completion_)
        completion_();
    // Whatever is installed now goes, even an animation the completion just installed; the follow
    // animation may not be cancelled, so the slot is cleared directly.
    if (const std::shared_ptr<MapCameraAnimation> installed = camera.animation())
        installed->willCancel(camera);
    camera.setAnimation(nullptr);
}

} // namespace qz
