#pragma once

#include "Camera/MapCameraAnimation.h"
#include "Math/Quaternion.h"

#include <functional>

namespace qz {

// Turns the globe so that north points straight up the screen and levels the tilt to 0 over 1.5 s.
class MapCameraReorientAnimation : public MapCameraAnimation {
public:
    // Rebuilds the camera matrices to measure north in the level view; the tilt is left as it was.
    explicit MapCameraReorientAnimation(MapCamera &camera, std::function<void()> completion = nullptr);

    double startTilt() const { return startTilt_; }
    void setStartTilt(double tilt) { startTilt_ = tilt; }
    double startHeightAboveEarth() const { return startHeightAboveEarth_; }
    void setStartHeightAboveEarth(double height) { startHeightAboveEarth_ = height; }
    double startHeading() const { return startHeading_; }
    void setStartHeading(double heading) { startHeading_ = heading; }
    const Quaternion &startQuaternion() const { return startQuaternion_; }
    void setStartQuaternion(const Quaternion &q) { startQuaternion_ = q; }
    const Quaternion &targetQuaternion() const { return targetQuaternion_; }
    void setTargetQuaternion(const Quaternion &q) { targetQuaternion_ = q; }
    double duration() const { return duration_; }
    void setDuration(double duration) { duration_ = duration; }
    double totalTime() const { return totalTime_; }
    void setTotalTime(double time) { totalTime_ = time; }
    // Called once when the camera is level, not when a gesture or another animation stops it.
    const std::function<void()> &completion() const { return completion_; }
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }

    bool cancellable() const override { return true; }
    bool overridesCameraUpdates() const override { return false; }
    void update(MapCamera &camera, double currentTS, double deltaTime) override;
    void willCancel(MapCamera &) override {}

private:
    double startTilt_;
    double startHeightAboveEarth_;
    double startHeading_;
    Quaternion startQuaternion_ = Quaternion::identity();
    Quaternion targetQuaternion_ = Quaternion::identity();
    double duration_ = 1.5;
    double totalTime_ = 0;
    std::function<void()> completion_;
};

} // namespace qz
