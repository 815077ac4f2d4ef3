#pragma once

#include "Platform/Gestures/GestureRecognizer.h"

namespace qz {

// Two fingers moving apart or together. Begins once their distance has changed by 8 points; ends when
// one of the two lifts. Further fingers are counted but do not change the scale.
class PinchGestureRecognizer : public GestureRecognizer {
public:
    explicit PinchGestureRecognizer(Action action = nullptr);

    // The fingers' distance relative to their distance when they came down.
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }
    // Scale per second over the latest movement.
    double velocity() const { return velocity_; }

    // Sets the scale of a direct gesture, the made-up fingers spread about `location`.
    void updateDirect(double scale, const Vector2 &location, double timestamp);

    void reset() override;

protected:
    void recognize(TouchPhase phase) override;
    std::vector<Vector2> directTouchLocations(const Vector2 &location) const override;

private:
    double scale_ = 1;
    double velocity_ = 0;
    double startDistance_ = 0;
    double previousDistance_ = 0;
    std::vector<std::int64_t> previousPair_;
};

} // namespace qz
