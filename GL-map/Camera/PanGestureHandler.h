#pragma once

#include "Camera/GestureHandler.h"
#include "Camera/MomentumCalculator.h"
#include "Math/Quaternion.h"

namespace qz {

class PanGestureRecognizer;

// One finger turns the globe so that the touched point stays under it; a flick keeps it turning.
class PanGestureHandler : public GestureHandler {
public:
    PanGestureHandler(Map &map, std::shared_ptr<PanGestureRecognizer> recognizer);

    bool inertiaEnabled() const { return inertiaEnabled_; }
    void setInertiaEnabled(bool enabled) { inertiaEnabled_ = enabled; }
    // Whether the gesture started on the globe.
    bool isValid() const { return isValid_; }
    const MomentumCalculator<Vector2> &momentumCalculator() const { return momentumCalculator_; }
    const Vector2 &startTouchPosition() const { return startTouchPosition_; }
    const Vector2 &previousTouchPosition() const { return previousTouchPosition_; }
    const Quaternion &previousQuaternion() const { return previousQuaternion_; }
    const Vector3 &previousCartesian() const { return previousCartesian_; }
    const Quaternion &startQuaternion() const { return startQuaternion_; }
    const Vector3 &startCartesian() const { return startCartesian_; }

    void handle() override;

private:
    void began(const Vector2 &location);
    void changed(const Vector2 &location);
    void ended(const Vector2 &location);

    bool inertiaEnabled_ = true;
    bool isValid_ = false;
    // Up to about 5000 points a second.
    MomentumCalculator<Vector2> momentumCalculator_{0.04, 3};
    Vector2 startTouchPosition_;
    Vector2 previousTouchPosition_;
    Quaternion previousQuaternion_ = Quaternion::identity();
    Vector3 previousCartesian_;
    Quaternion startQuaternion_ = Quaternion::identity();
    Vector3 startCartesian_;
};

} // namespace qz
