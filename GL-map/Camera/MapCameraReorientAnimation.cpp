#include "Camera/MapCameraReorientAnimation.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraAnimationSupport.h"
#include "Math/Easing.h"
#include "Math/Math.h"

namespace qz {

MapCameraReorientAnimation::MapCameraReorientAnimation(MapCamera &camera, std::function<void()> completion)
    : startTilt_(camera.tilt()), startHeightAboveEarth_(camera.heightAboveEarth()),
      startHeading_(camera.heading()), completion_(std::move(completion)) {
    // North is measured in the level view the animation ends in.
    camera.setTilt(0);
    camera.updateMatrices();
    startQuaternion_ = camera.transform()->rot();
    targetQuaternion_ = startQuaternion_ * MapCameraAnimationSupport::northUpCorrection(camera);
    camera.setTilt(startTilt_);
    camera.updateMatrices();
}

void MapCameraReorientAnimation::update(MapCamera &camera, double, double deltaTime) {
    if (totalTime_ >= duration_) {
        // North up even when a slow frame jumped past the last steps.
        camera.transform()->setRot(targetQuaternion_);
        camera.setTilt(0);
        camera.cancelAnimation(false);
        if (completion_)
            completion_();
        return;
    }
    // The time advances after the pose, so the first frame shows the start.
    const double c = Math::clamp(Easing::quinticEaseOut(totalTime_ / duration_), 0.0, 1.0);
    camera.transform()->setRot(startQuaternion_.slerp(targetQuaternion_, c));
    camera.setTilt((1 - c) * startTilt_);
    MapCameraAnimationSupport::requestFrame(camera);
    totalTime_ += deltaTime;
}

} // namespace qz
