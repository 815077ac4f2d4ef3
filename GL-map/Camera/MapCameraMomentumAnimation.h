#pragma once

#include "Camera/MapCameraAnimation.h"
#include "Math/Quaternion.h"

#include <functional>

namespace qz {

// Keeps the globe turning after a pan: each frame turns it by `velocity` times the pan's rotation,
// then slows down by `friction`. The decay is per frame, not per second.
class MapCameraMomentumAnimation : public MapCameraAnimation {
public:
    MapCameraMomentumAnimation(double velocity, const Quaternion &rotation, double friction,
                               std::function<void()> completion = nullptr);

    double velocity() const { return velocity_; }
    void setVelocity(double velocity) { velocity_ = velocity; }
    const Quaternion &rotation() const { return rotation_; }
    void setRotation(const Quaternion &rotation) { rotation_ = rotation; }
    double friction() const { return friction_; }
    void setFriction(double friction) { friction_ = friction; }
    // Called once when the motion has died out, not when a gesture or another animation stops it.
    const std::function<void()> &completion() const { return completion_; }
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }

    bool cancellable() const override { return true; }
    bool overridesCameraUpdates() const override { return false; }
    void update(MapCamera &camera, double currentTS, double deltaTime) override;
    void willCancel(MapCamera &) override {}

private:
    double velocity_;
    Quaternion rotation_;
    double friction_;
    std::function<void()> completion_;
};

} // namespace qz
