/*
 * Turns the changing distance between the first two touches into a running scale and its rate of
 * change. While the pair stays the same, recognize() multiplies the scale by the ratio of new to
 * previous distance, then advances the gesture state. Direct gestures set the scale through
 * updateDirect() instead, and directTouchLocations() derives the finger positions from it.
 */
#include "Platform/Gestures/PinchGestureRecognizer.h"

#include <cmath>

namespace qz {

namespace {
constexpr double BEGIN_DISTANCE = 8;
// Half the distance between the made-up fingers of a direct gesture at scale 1.
constexpr double DIRECT_HALF_SPAN = 50;
} // namespace

PinchGestureRecognizer::PinchGestureRecognizer(Action action) : GestureRecognizer(std::move(action)) {}

void PinchGestureRecognizer::updateDirect(double scale, const Vector2 &location, double timestamp) {
    if (!isDirectlyActive())
        return;
    // The rate needs the old scale and the old timestamp, so it is worked out before either is
    // replaced.
    const double elapsed = timestamp - this->timestamp();
    if (elapsed > 0)
        velocity_ = (scale - scale_) / elapsed;
    scale_ = scale;
    moveDirectTouches(location, timestamp);
}

std::vector<Vector2> PinchGestureRecognizer::directTouchLocations(const Vector2 &location) const {
    const Vector2 half(DIRECT_HALF_SPAN * scale_, 0);
    return {location + half, location - half};
}

void PinchGestureRecognizer::reset() {
    GestureRecognizer::reset();
    scale_ = 1;
    velocity_ = 0;
    startDistance_ = 0;
    previousDistance_ = 0;
    previousPair_.clear();
}

void PinchGestureRecognizer::recognize(TouchPhase phase) {
    const std::vector<std::int64_t> pair = touchIdentifiers(2);
    if (pair.size() < 2) {
        previousPair_.clear();
        return;
    }
    const double distance = location(0).distance(location(1));
    if (pair != previousPair_) {
        // A new pair of fingers: measure from here, before any gesture is seen.
        if (state() == State::possible) {
            scale_ = 1;
            startDistance_ = distance;
        }
    } else if (previousDistance_ > 0 && distance > 0) {
        // Multiplying step by step lets the scale carry on across a change of fingers: 100 to 110
        // points gives 1.1, then a new pair going from 150 to 165 gives 1.21. A zero distance is
        // skipped because it would divide by zero or pin the scale at 0.
        const double scale = scale_ * distance / previousDistance_;
        const double elapsed = timestamp() - previousTimestamp();
        if (elapsed > 0)
            velocity_ = (scale - scale_) / elapsed;
        scale_ = scale;
    }
    previousPair_ = pair;
    previousDistance_ = distance;

    switch (state()) {
    case State::possible:
        // The threshold is in points, not scale: a start at 100 begins at 92 or 108. A third
        // finger down holds it back.
        if (phase == TouchPhase::moved && numberOfTouchesDown() == 2 &&
            std::abs(distance - startDistance_) >= BEGIN_DISTANCE)
            begin();
        break;
    case State::began:
    case State::changed:
        if (isTouchLifted(0) || isTouchLifted(1))
            setState(State::ended);
        else if (phase == TouchPhase::moved)
            setState(State::changed);
        break;
    default:
        break;
    }
}

} // namespace qz
