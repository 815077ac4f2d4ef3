/*
 * Puts the camera on its target in the constructor, then animates tilt and heading only. The tilt
 * is a blend of stored start and target values, while the heading accumulates on the camera
 * itself.
 */
#include "Camera/MapCameraOrbitAnimation.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraAnimationSupport.h"
#include "Math/Easing.h"
#include "Math/Math.h"

namespace qz {

namespace {
constexpr double HEADING_SPEED = 5 * DEG2RAD; // per second
} // namespace

MapCameraOrbitAnimation::MapCameraOrbitAnimation(MapCamera &camera, const Vector3 &targetPoint,
                                                 double targetHeight, double targetTilt,
                                                 std::function<void()> completion)
    : targetPoint_(targetPoint), startTilt_(camera.tilt()), targetTilt_(targetTilt),
      completion_(std::move(completion)) {
    // The starting tilt was captured before this levelling, so the easing begins from the earlier
    // view and not from 0.
    camera.setTilt(0);
    const std::optional<Vector3> centre = MapCameraAnimationSupport::centrePick(camera);
    if (!centre) {
        // Axis and target rotation keep their defaults here; update reads neither, so it can still
        // run.
        camera.cancelAnimation(false);
        return;
    }
    rotationAxis_ = centre->normalized();
    targetQuaternion_ =
        camera.transform()->rot() * MapCameraAnimationSupport::rotationBetween(targetPoint, *centre);
    camera.transform()->setRot(targetQuaternion_);
    camera.setHeightAboveEarth(targetHeight);
    camera.setTilt(targetTilt);
    MapCameraAnimationSupport::requestFrame(camera);
}

void MapCameraOrbitAnimation::update(MapCamera &camera, double, double deltaTime) {
    totalTime_ += deltaTime;
    // Elapsed seconds feed the curve directly: at 0.5 s it gives about 0.97, taking a tilt from 0
    // to 38.75 of 40. The clamp holds the target afterwards.
    const double a = Math::clamp(Easing::quinticEaseOut(totalTime_), 0.0, 1.0);
    camera.setTilt(startTilt_ * (1 - a) + a * targetTilt_);
    camera.setHeading(camera.heading() + HEADING_SPEED * deltaTime);
    MapCameraAnimationSupport::requestFrame(camera);
}

} // namespace qz
