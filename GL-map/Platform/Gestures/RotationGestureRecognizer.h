#pragma once

#include "Platform/Gestures/GestureRecognizer.h"

namespace qz {

// Two fingers turning about each other. Begins once they have turned by 2°; ends when one of the two
// lifts. Further fingers are counted but do not change the rotation.
class RotationGestureRecognizer : public GestureRecognizer {
public:
    explicit RotationGestureRecognizer(Action action = nullptr);

    // Radians since the fingers came down, clockwise on screen positive; not wrapped.
    double rotation() const { return rotation_; }
    void setRotation(double rotation) { rotation_ = rotation; }
    // Radians per second over the latest movement.
    double velocity() const { return velocity_; }

    // Sets the rotation of a direct gesture, the made-up fingers turned about `location`.
    void updateDirect(double rotation, const Vector2 &location, double timestamp);

    void reset() override;

protected:
    void recognize(TouchPhase phase) override;
    std::vector<Vector2> directTouchLocations(const Vector2 &location) const override;

private:
    double rotation_ = 0;
    double velocity_ = 0;
    double previousAngle_ = 0;
    std::vector<std::int64_t> previousPair_;
};

} // namespace qz
