#pragma once

#include "Camera/MapCameraAnimation.h"
#include "Math/Quaternion.h"
#include "Math/Vector3.h"

#include <functional>
#include <memory>

namespace qz {

// Flies the camera over `duration` seconds (quintic ease-out) so that a globe point comes under the
// viewport centre, with a new tilt and height. The last frame within the duration gives the final pose.
class MapCameraLookAtAnimation : public MapCameraAnimation {
public:
    // Reads the camera's current matrices. When the viewport centre looks past the globe the camera's
    // cancellable animation is stopped and this one keeps the rotation, flying tilt and height only.
    // Made before the camera's first frame, it starts from the pose of that frame.
    MapCameraLookAtAnimation(MapCamera &camera, const Vector3 &targetPoint, double targetTilt,
                             double targetHeight, double duration,
                             std::function<void()> completion = nullptr);

    // A flight back to where this one started, in the same time.
    std::shared_ptr<MapCameraLookAtAnimation> createRevertAnimation(MapCamera &camera) const;

    double duration() const { return duration_; }
    void setDuration(double duration) { duration_ = duration; }
    const Quaternion &startQuaternion() const { return startQuaternion_; }
    void setStartQuaternion(const Quaternion &q) { startQuaternion_ = q; }
    const Quaternion &targetQuaternion() const { return targetQuaternion_; }
    void setTargetQuaternion(const Quaternion &q) { targetQuaternion_ = q; }
    // The globe point that was under the viewport centre; zero when the pick missed.
    const Vector3 &startPoint() const { return startPoint_; }
    void setStartPoint(const Vector3 &point) { startPoint_ = point; }
    double startTilt() const { return startTilt_; }
    void setStartTilt(double tilt) { startTilt_ = tilt; }
    double targetTilt() const { return targetTilt_; }
    void setTargetTilt(double tilt) { targetTilt_ = tilt; }
    double startHeightAboveEarth() const { return startHeightAboveEarth_; }
    void setStartHeightAboveEarth(double height) { startHeightAboveEarth_ = height; }
    double targetHeightAboveEarth() const { return targetHeightAboveEarth_; }
    void setTargetHeightAboveEarth(double height) { targetHeightAboveEarth_ = height; }
    // Called once when the flight is over, not when a gesture or another animation stops it.
    const std::function<void()> &completion() const { return completion_; }
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }
    double timeElapsed() const { return timeElapsed_; }
    void setTimeElapsed(double time) { timeElapsed_ = time; }

    bool cancellable() const override { return true; }
    bool overridesCameraUpdates() const override { return false; }
    void update(MapCamera &camera, double currentTS, double deltaTime) override;
    void willCancel(MapCamera &camera) override;

private:
    double duration_;
    Quaternion startQuaternion_ = Quaternion::identity();
    Quaternion targetQuaternion_ = Quaternion::identity();
    Vector3 startPoint_;
    double startTilt_ = 0;
    double targetTilt_;
    double startHeightAboveEarth_ = 0;
    double targetHeightAboveEarth_;
    std::function<void()> completion_;
    double timeElapsed_ = 0;
    Vector3 targetPoint_;
    bool pendingStart_ = false;

    // The start pose from the viewport centre; false when the centre looks past the globe.
    bool pickStart(MapCamera &camera);
};

} // namespace qz
