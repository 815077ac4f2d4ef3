#pragma once

namespace qz {

class MapCamera;

// One frame of camera motion at a time; the camera holds at most one.
class MapCameraAnimation {
public:
    virtual ~MapCameraAnimation() = default;

    // Whether a user gesture (or cancelAnimation(force: false)) may stop it.
    virtual bool cancellable() const = 0;
    // True when the animation sets the view and model matrices itself, so the host leaves them alone.
    virtual bool overridesCameraUpdates() const = 0;
    virtual void update(MapCamera &camera, double currentTS, double deltaTime) = 0;
    // Called just before the camera drops the animation.
    virtual void willCancel(MapCamera &camera) = 0;
};

} // namespace qz
