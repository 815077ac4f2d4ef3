#pragma once

#include "Camera/GestureHandler.h"
#include "Camera/MomentumCalculator.h"
#include "Math/Quaternion.h"

namespace qz {

class TwoFingerDragGestureRecognizer;

// A two-finger vertical drag tilts the camera (dragging up tilts further); pinch and rotation are off
// while it lasts, and the tilt carries on briefly after the fingers lift.
class PitchGestureHandler : public GestureHandler {
public:
    PitchGestureHandler(Map &map, std::shared_ptr<TwoFingerDragGestureRecognizer> recognizer);

    bool inertiaEnabled() const { return inertiaEnabled_; }
    void setInertiaEnabled(bool enabled) { inertiaEnabled_ = enabled; }
    bool isValid() const { return isValid_; }
    const MomentumCalculator<double> &momentumCalculator() const { return momentumCalculator_; }
    const Quaternion &previousQuaternion() const { return previousQuaternion_; }
    const Vector3 &previousCartesian() const { return previousCartesian_; }
    const Quaternion &startQuaternion() const { return startQuaternion_; }
    const Vector3 &startCartesian() const { return startCartesian_; }
    double startTilt() const { return startTilt_; }
    double startHeightAboveEarth() const { return startHeightAboveEarth_; }

    void handle() override;
    void abandon() override;

private:
    void setOtherGesturesEnabled(bool enabled) const;

    bool inertiaEnabled_ = true;
    bool isValid_ = false;
    MomentumCalculator<double> momentumCalculator_{4};
    Quaternion previousQuaternion_ = Quaternion::identity();
    Vector3 previousCartesian_;
    Quaternion startQuaternion_ = Quaternion::identity();
    Vector3 startCartesian_;
    double startTilt_ = 0;
    double startHeightAboveEarth_ = 0;
    Vector2 startLocation_;
};

} // namespace qz
