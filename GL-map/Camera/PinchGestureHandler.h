#pragma once

#include "Camera/GestureHandler.h"
#include "Camera/MomentumCalculator.h"
#include "Math/Quaternion.h"

namespace qz {

class PinchGestureRecognizer;

// Two fingers change the height while the globe point between them stays put; zooming out also
// levels the tilt, and the zoom carries on briefly after the fingers lift. A direct pinch (a wheel or
// trackpad) over space zooms about the view centre.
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
    // Turns the globe so that the globe point first between the fingers is under `location`.
    void keepAnchorUnder(const Vector2 &location);

    std::shared_ptr<PinchGestureRecognizer> pinchRecognizer_;
    bool inertiaEnabled_ = true;
    bool isValid_ = false;
    // Whether a globe point is held under the location; false for a direct pinch over space.
    bool isAnchored_ = false;
    MomentumCalculator<double> momentumCalculator_{1.5};
    Quaternion startQuaternion_ = Quaternion::identity();
    Vector3 startCartesian_;
    double startHeightAboveEarth_ = 0;
};

} // namespace qz
