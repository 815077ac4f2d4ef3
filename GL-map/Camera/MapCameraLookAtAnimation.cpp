#include "Camera/MapCameraLookAtAnimation.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraAnimationSupport.h"
#include "Math/Easing.h"

#include <utility>

namespace qz {

MapCameraLookAtAnimation::MapCameraLookAtAnimation(MapCamera &camera, const Vector3 &targetPoint,
                                                   double targetTilt, double targetHeight, double duration,
                                                   std::function<void()> completion)
    : duration_(duration), startTilt_(camera.tilt()), targetTilt_(targetTilt),
      startHeightAboveEarth_(camera.heightAboveEarth()), targetHeightAboveEarth_(targetHeight),
      completion_(std::move(completion)), targetPoint_(targetPoint) {
    // A camera that has not drawn yet has no viewport to pick in: the flight starts with its first
    // frame instead of turning nowhere.
    if (camera.sceneState()) {
        if (!pickStart(camera))
            camera.cancelAnimation(false);
    } else {
        pendingStart_ = true;
    }
    MapCameraAnimationSupport::requestFrame(camera);
}

bool MapCameraLookAtAnimation::pickStart(MapCamera &camera) {
    // The pick uses the current matrices, so the tilt need not be levelled for it.
    const std::optional<Vector3> centre = MapCameraAnimationSupport::centrePick(camera);
    if (centre)
        startPoint_ = *centre;
    startQuaternion_ = camera.transform()->rot();
    targetQuaternion_ =
        startQuaternion_ * MapCameraAnimationSupport::rotationBetween(targetPoint_, startPoint_);
    return centre.has_value();
}

std::shared_ptr<MapCameraLookAtAnimation>
MapCameraLookAtAnimation::createRevertAnimation(MapCamera &camera) const {
    return std::make_shared<MapCameraLookAtAnimation>(camera, startPoint_, startTilt_, startHeightAboveEarth_,
                                                      duration_);
}

void MapCameraLookAtAnimation::update(MapCamera &camera, double, double deltaTime) {
    if (std::exchange(pendingStart_, false)) {
        if (camera.dirtyMatrices())
            camera.updateMatrices();
        startTilt_ = camera.tilt();
        startHeightAboveEarth_ = camera.heightAboveEarth();
        pickStart(camera);
    }
    timeElapsed_ += deltaTime;
    // A zero duration is over at once, also in a frame that advanced no time (which would be 0/0).
    // The flight ends on its target even when a slow frame jumps past the end.
    const bool over = timeElapsed_ > duration_ || duration_ <= 0;
    const double t = over ? 1 : Easing::quinticEaseOut(timeElapsed_ / duration_);
    camera.setHeightAboveEarth((1 - t) * startHeightAboveEarth_ + t * targetHeightAboveEarth_);
    camera.transform()->setRot(startQuaternion_.slerp(targetQuaternion_, t));
    camera.setTilt((1 - t) * startTilt_ + t * targetTilt_);
    MapCameraAnimationSupport::requestFrame(camera);
    if (over) {
        camera.cancelAnimation(false);
        if (completion_)
            completion_();
    }
}

void MapCameraLookAtAnimation::willCancel(MapCamera &) {
    timeElapsed_ = 0;
}

} // namespace qz
