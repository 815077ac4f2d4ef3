#pragma once

#include "Camera/MapCameraAnimation.h"
#include "Math/Quaternion.h"
#include "Math/Vector3.h"

#include <functional>

namespace qz {

// Circles a point: the constructor brings `targetPoint` under the viewport centre at once; each frame
// then eases the tilt towards `targetTilt` over one second and turns the heading by 5° per second.
// Never ends by itself.
class MapCameraOrbitAnimation : public MapCameraAnimation {
public:
    // Moves the camera. When the viewport centre looks past the globe the camera's cancellable
    // animation is stopped and the camera is left with tilt 0.
    MapCameraOrbitAnimation(MapCamera &camera, const Vector3 &targetPoint, double targetHeight,
                            double targetTilt, std::function<void()> completion = nullptr);

    const Vector3 &targetPoint() const { return targetPoint_; }
    void setTargetPoint(const Vector3 &point) { targetPoint_ = point; }
    const Quaternion &targetQuaternion() const { return targetQuaternion_; }
    void setTargetQuaternion(const Quaternion &q) { targetQuaternion_ = q; }
    // The globe's axis through the orbited point; zero when the centre pick missed.
    const Vector3 &rotationAxis() const { return rotationAxis_; }
    void setRotationAxis(const Vector3 &axis) { rotationAxis_ = axis; }
    double totalTime() const { return totalTime_; }
    void setTotalTime(double time) { totalTime_ = time; }
    double startTilt() const { return startTilt_; }
    void setStartTilt(double tilt) { startTilt_ = tilt; }
    double targetTilt() const { return targetTilt_; }
    void setTargetTilt(double tilt) { targetTilt_ = tilt; }
    // Never called: the orbit does not end by itself.
    const std::function<void()> &completion() const { return completion_; }
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }

    bool cancellable() const override { return true; }
    bool overridesCameraUpdates() const override { return false; }
    void update(MapCamera &camera, double currentTS, double deltaTime) override;
    void willCancel(MapCamera &) override {}

private:
    Vector3 targetPoint_;
    Quaternion targetQuaternion_ = Quaternion::identity();
    Vector3 rotationAxis_;
    double totalTime_ = 0;
    double startTilt_ = 0;
    double targetTilt_ = 0;
    std::function<void()> completion_;
};

} // namespace qz
