#pragma once

#include "Camera/GestureHandler.h"

namespace qz {

class RotationGestureRecognizer;

// Two fingers turning about each other set the camera's heading, once they have turned past a small
// threshold; the heading then follows the fingers exactly. No momentum.
class RotationGestureHandler : public GestureHandler {
public:
    RotationGestureHandler(Map &map, std::shared_ptr<RotationGestureRecognizer> recognizer);

    bool inertiaEnabled() const { return inertiaEnabled_; }
    void setInertiaEnabled(bool enabled) { inertiaEnabled_ = enabled; }
    bool isValid() const { return isValid_; }
    double startRotation() const { return startRotation_; }
    double startHeading() const { return startHeading_; }
    double minRotationThreshold() const { return minRotationThreshold_; }
    void setMinRotationThreshold(double radians) { minRotationThreshold_ = radians; }
    bool hasPassedRotationThreshold() const { return hasPassedRotationThreshold_; }

    void handle() override;
    // Sets the heading from the fingers' centroid and first finger (view points) while a rotation is
    // under way; true when it did. The pinch handler calls it too, without its own redraw request.
    bool update(const Vector2 &centroid, const Vector2 &firstTouch);

private:
    bool inertiaEnabled_ = true;
    bool isValid_ = false;
    double startRotation_ = 0;
    double startHeading_ = 0;
    double minRotationThreshold_ = 3.5 * DEG2RAD;
    bool hasPassedRotationThreshold_ = false;
};

} // namespace qz
