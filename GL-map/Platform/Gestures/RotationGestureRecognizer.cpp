/*
 * Follows the angle of the line from the first touch to the second and sums its changes into a
 * rotation. recognize() works from differences between successive events of the same pair, then
 * advances the gesture state. Direct gestures supply the rotation through updateDirect(), and
 * directTouchLocations() places two opposite fingers to match it.
 */
#include "Platform/Gestures/RotationGestureRecognizer.h"

#include "Math/Constants.h"
#include "Math/Math.h"

#include <cmath>

namespace qz {

namespace {
constexpr double BEGIN_ANGLE = 2 * DEG2RAD;
// Distance of each made-up finger of a direct gesture from the centre.
constexpr double DIRECT_RADIUS = 50;
} // namespace

RotationGestureRecognizer::RotationGestureRecognizer(Action action) : GestureRecognizer(std::move(action)) {}

void RotationGestureRecognizer::updateDirect(double rotation, const Vector2 &location, double timestamp) {
    if (!isDirectlyActive())
        return;
    const double elapsed = timestamp - this->timestamp();
    if (elapsed > 0)
        velocity_ = (rotation - rotation_) / elapsed;
    rotation_ = rotation;
    moveDirectTouches(location, timestamp);
}

std::vector<Vector2> RotationGestureRecognizer::directTouchLocations(const Vector2 &location) const {
    // The first finger starts to the right of the centre, so its angle about the centre is the rotation.
    const Vector2 arm(DIRECT_RADIUS * std::cos(rotation_), DIRECT_RADIUS * std::sin(rotation_));
    // recognize() measures from finger 0 to finger 1, half a turn away from this angle, but the
    // constant offset cancels in its differences.
    return {location + arm, location - arm};
}

void RotationGestureRecognizer::reset() {
    GestureRecognizer::reset();
    rotation_ = 0;
    velocity_ = 0;
    // previousAngle_ can stay stale: it is read only when the pair matches, and an empty list
    // matches no pair.
    previousPair_.clear();
}

void RotationGestureRecognizer::recognize(TouchPhase phase) {
    const std::vector<std::int64_t> pair = touchIdentifiers(2);
    if (pair.size() < 2) {
        previousPair_.clear();
        return;
    }
    const Vector2 arm = location(1) - location(0);
    const double angle = std::atan2(arm.y, arm.x);
    if (pair != previousPair_) {
        // Once the gesture has begun, a new pair keeps the rotation reached so far and only
        // restarts the angle measurement.
        if (state() == State::possible)
            rotation_ = 0;
    } else {
        // atan2 jumps by a full turn at ±180°: moving from 179° to -179° gives -358°, which
        // wrapping brings back to 2°. Summing wrapped steps lets the total pass half a turn.
        const double delta = Math::negativePiToPi(angle - previousAngle_);
        const double elapsed = timestamp() - previousTimestamp();
        if (elapsed > 0)
            velocity_ = delta / elapsed;
        rotation_ += delta;
    }
    previousPair_ = pair;
    previousAngle_ = angle;

    switch (state()) {
    case State::possible:
        if (phase == TouchPhase::moved && numberOfTouchesDown() == 2 && std::abs(rotation_) >= BEGIN_ANGLE)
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
