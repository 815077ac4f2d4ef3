#pragma once

#include "Camera/MapCameraAnimation.h"
#include "Math/Vector3.h"

#include <functional>
#include <memory>

namespace qz {

class Marker;

// Flies the camera to a chase position behind a selected marker, then hands the camera back to the
// host. It sets the view and model matrices itself while it runs, and ends at once when the marker
// is deselected (without calling the completion). Gestures do not stop it.
class MapCameraFollowSplineAnimation : public MapCameraAnimation {
public:
    // `finalPosition` has no effect: the chase position follows the marker.
    MapCameraFollowSplineAnimation(MapCamera &camera, std::shared_ptr<Marker> target,
                                   const Vector3 &finalPosition, double duration,
                                   std::function<void()> completion = nullptr);

    double elapsedTime() const { return elapsedTime_; }
    void setElapsedTime(double time) { elapsedTime_ = time; }
    double duration() const { return duration_; }
    void setDuration(double duration) { duration_ = duration; }
    const std::shared_ptr<Marker> &marker() const { return marker_; }
    void setMarker(std::shared_ptr<Marker> marker) { marker_ = std::move(marker); }
    const Vector3 &startEye() const { return startEye_; }
    void setStartEye(const Vector3 &eye) { startEye_ = eye; }
    double startTilt() const { return startTilt_; }
    void setStartTilt(double tilt) { startTilt_ = tilt; }
    const Vector3 &startUp() const { return startUp_; }
    void setStartUp(const Vector3 &up) { startUp_ = up; }
    // Called once, after the final pose, when the flight ends normally.
    const std::function<void()> &completion() const { return completion_; }
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }

    bool cancellable() const override { return false; }
    bool overridesCameraUpdates() const override { return true; }
    // Needs the camera's scene state, which exists after the first frame.
    void update(MapCamera &camera, double currentTS, double deltaTime) override;
    void willCancel(MapCamera &) override {}

private:
    void finish(MapCamera &camera, bool completed);

    double elapsedTime_ = 0;
    double duration_;
    std::shared_ptr<Marker> marker_;
    Vector3 startEye_;
    double startTilt_;
    Vector3 startUp_;
    std::function<void()> completion_;
};

} // namespace qz
