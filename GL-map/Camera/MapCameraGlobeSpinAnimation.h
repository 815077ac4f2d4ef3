#pragma once

#include "Camera/MapCameraAnimation.h"
#include "Math/Quaternion.h"

#include <functional>

namespace qz {

// Spins the globe about its polar axis at `speed` degrees per second (the sign gives the direction),
// optionally keeping north up the screen. Gestures do not stop it; only replacing it does.
class MapCameraGlobeSpinAnimation : public MapCameraAnimation {
public:
    MapCameraGlobeSpinAnimation(MapCamera &camera, double speed, bool keepNorthUp,
                                std::function<void()> completion = nullptr);

    double speed() const { return speed_; }
    void setSpeed(double speed) { speed_ = speed; }
    // Radians turned since the start, in [0, 2π).
    double angle() const { return angle_; }
    void setAngle(double angle) { angle_ = angle; }
    bool keepNorthUp() const { return keepNorthUp_; }
    void setKeepNorthUp(bool keepNorthUp) { keepNorthUp_ = keepNorthUp; }
    const Quaternion &startQuaternion() const { return startQuaternion_; }
    void setStartQuaternion(const Quaternion &q) { startQuaternion_ = q; }
    // Never called: the spin does not end by itself.
    const std::function<void()> &completion() const { return completion_; }
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }

    bool cancellable() const override { return false; }
    bool overridesCameraUpdates() const override { return false; }
    void update(MapCamera &camera, double currentTS, double deltaTime) override;
    void willCancel(MapCamera &) override {}

private:
    double speed_;
    double angle_ = 0;
    bool keepNorthUp_;
    Quaternion startQuaternion_;
    std::function<void()> completion_;
};

} // namespace qz
