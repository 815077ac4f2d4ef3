#pragma once

#include "Camera/GestureHandler.h"
#include "Camera/MomentumCalculator.h"
#include "Math/Quaternion.h"

namespace qz {

class PinchGestureRecognizer;

// Two fingers change the height while the globe point between them stays put; zooming out also
// levels the tilt, and the zoom carries on briefly after the fingers lift.
class PinchGestureHandler : public GestureHandler {
public:
    PinchGestureHandler(Map &map, std::shared_ptr<PinchGestureRecognizer> recognizer);

    bool inertiaEnabled() const { return inertiaEnabled_; }
    void setInertiaEnabled(bool enabled) { inertiaEnabled_ = enabled; }
    bool isValid() const { return isValid_; }
    const MomentumCalculator<double> &momentumCalculator() const { return momentumCalculator_; }
    const Quaternion &startQuaternion() const { return startQuaternion_; }
    const Vector3 &startCartesian() const { return startCartesian_; }
    double startHeightAboveEarth() const { return startHeightAboveEarth_; }

    void handle() override;

private:
    void began(const Vector2 &location);
    void changed(const Vector2 &location);
    void ended();

    std::shared_ptr<PinchGestureRecognizer> pinchRecognizer_;
    bool inertiaEnabled_ = true;
    bool isValid_ = false;
    MomentumCalculator<double> momentumCalculator_{1.5};
    Quaternion startQuaternion_ = Quaternion::identity();
    Vector3 startCartesian_;
    double startHeightAboveEarth_ = 0;
};

} // namespace qz
