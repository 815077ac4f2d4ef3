#pragma once

#include "Camera/MapCameraAnimation.h"

#include <functional>

namespace qz {

// Moves the tilt linearly to `targetTilt` over `duration` seconds; the last update sets it exactly.
class MapCameraPitchAnimation : public MapCameraAnimation {
public:
    // Leaves the camera untouched.
    MapCameraPitchAnimation(MapCamera &camera, double targetTilt, double duration,
                            std::function<void()> completion = nullptr);

    double targetTilt() const { return targetTilt_; }
    void setTargetTilt(double tilt) { targetTilt_ = tilt; }
    double startTilt() const { return startTilt_; }
    void setStartTilt(double tilt) { startTilt_ = tilt; }
    double duration() const { return duration_; }
    void setDuration(double duration) { duration_ = duration; }
    double totalTime() const { return totalTime_; }
    void setTotalTime(double time) { totalTime_ = time; }
    // Called once when the target tilt is reached, not when a gesture or another animation stops it.
    const std::function<void()> &completion() const { return completion_; }
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }

    bool cancellable() const override { return true; }
    bool overridesCameraUpdates() const override { return false; }
    void update(MapCamera &camera, double currentTS, double deltaTime) override;
    void willCancel(MapCamera &) override {}

private:
    double targetTilt_;
    double startTilt_;
    double duration_;
    double totalTime_ = 0;
    std::function<void()> completion_;
};

} // namespace qz
