#pragma once

#include "Camera/MapCameraAnimation.h"

#include <functional>

namespace qz {

// Keeps one camera quantity moving after a gesture by `velocity` per frame, slowing down by
// `friction` each frame until the speed is negligible. Subclasses say which quantity moves.
class MapCameraScalarMomentumAnimation : public MapCameraAnimation {
public:
    MapCameraScalarMomentumAnimation(double velocity, double friction, std::function<void()> completion);

    // Per frame; the sign gives the direction.
    double velocity() const { return velocity_; }
    void setVelocity(double velocity) { velocity_ = velocity; }
    double friction() const { return friction_; }
    void setFriction(double friction) { friction_ = friction; }
    // Called once when the motion has died out, not when a gesture or another animation stops it.
    const std::function<void()> &completion() const { return completion_; }
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }

    bool cancellable() const override { return true; }
    bool overridesCameraUpdates() const override { return false; }
    void update(MapCamera &camera, double currentTS, double deltaTime) override;
    void willCancel(MapCamera &) override {}

protected:
    // Moves the camera's quantity by one frame's `step`.
    virtual void advance(MapCamera &camera, double step) = 0;

private:
    double velocity_;
    double friction_;
    std::function<void()> completion_;
};

} // namespace qz
