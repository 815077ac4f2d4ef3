#include "Camera/MapCameraLookAtAnimation.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraAnimationSupport.h"
#include "Math/Easing.h"

namespace qz {

MapCameraLookAtAnimation::MapCameraLookAtAnimation(MapCamera &camera, const Vector3 &targetPoint,
                                                   double targetTilt, double targetHeight, double duration,
                                                   std::function<void()> completion)
    : duration_(duration), startTilt_(camera.tilt()), targetTilt_(targetTilt),
      targetHeightAboveEarth_(targetHeight), completion_(std::move(completion)) {
    // The pick uses the current matrices, so the tilt need not be levelled for it.
    if (const std::optional<Vector3> centre = MapCameraAnimationSupport::centrePick(camera))
        startPoint_ = *centre;
    else
        camera.cancelAnimation(false);
    startHeightAboveEarth_ = camera.heightAboveEarth();
    startQuaternion_ = camera.transform()->rot();
    targetQuaternion_ =
        startQuaternion_ * MapCameraAnimationSupport::rotationBetween(targetPoint, startPoint_);
    MapCameraAnimationSupport::requestFrame(camera);
}

std::shared_ptr<MapCameraLookAtAnimation>
MapCameraLookAtAnimation::createRevertAnimation(MapCamera &camera) const {
    return std::make_shared<MapCameraLookAtAnimation>(camera, startPoint_, startTilt_, startHeightAboveEarth_,
                                                      duration_);
}

void MapCameraLookAtAnimation::update(MapCamera &camera, double, double deltaTime) {
    timeElapsed_ += deltaTime;
    // A zero duration is over at once, also in a frame that advanced no time (which would be 0/0).
    if (timeElapsed_ > duration_ || duration_ <= 0) {
        camera.cancelAnimation(false);
        if (completion_)
            completion_();
        return;
    }
    const double t = Easing::quinticEaseOut(timeElapsed_ / duration_);
    camera.setHeightAboveEarth((1 - t) * startHeightAboveEarth_ + t * targetHeightAboveEarth_);
    camera.transform()->setRot(startQuaternion_.slerp(targetQuaternion_, t));
    camera.setTilt((1 - t) * startTilt_ + t * targetTilt_);
    MapCameraAnimationSupport::requestFrame(camera);
}

void MapCameraLookAtAnimation::willCancel(MapCamera &) {
    timeElapsed_ = 0;
}

} // namespace qz
