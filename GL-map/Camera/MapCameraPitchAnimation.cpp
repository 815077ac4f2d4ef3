/*
 * Blends between the tilt captured at construction and the target, overwriting other tilt changes
 * made while it runs.
 */
#include "Camera/MapCameraPitchAnimation.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraAnimationSupport.h"
#include "Math/Math.h"

namespace qz {

MapCameraPitchAnimation::MapCameraPitchAnimation(MapCamera &camera, double targetTilt, double duration,
                                                 std::function<void()> completion)
    : targetTilt_(targetTilt), startTilt_(camera.tilt()), duration_(duration),
      completion_(std::move(completion)) {}

void MapCameraPitchAnimation::update(MapCamera &camera, double, double deltaTime) {
    // Testing before the division lets a zero duration finish at once without computing 0/0.
    if (totalTime_ >= duration_) {
        camera.setTilt(targetTilt_);
        camera.cancelAnimation(false);
        if (completion_)
            completion_();
        return;
    }
    const double t = Math::clamp(totalTime_ / duration_, 0.0, 1.0);
    camera.setTilt((1 - t) * startTilt_ + t * targetTilt_);
    MapCameraAnimationSupport::requestFrame(camera);
    // Advancing after the pose shows the start tilt first: with duration 1 and steps of 0.4, the
    // blends are 0, 0.4 and 0.8, then the target.
    totalTime_ += deltaTime;
}

} // namespace qz
