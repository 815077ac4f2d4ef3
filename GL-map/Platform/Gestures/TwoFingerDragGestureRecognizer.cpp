/*
 * Recognises a drag by two touches at similar height, using the first suitable movement as an
 * anchor. recognize() filters events and advances the state, while recognizeStart() compares later
 * movements with the anchor and decides between waiting, beginning and failing. The anchor in
 * prevTouch_ is dropped on a lift, a cancellation, a failed start or a reset.
 */
#include "Platform/Gestures/TwoFingerDragGestureRecognizer.h"

#include "Math/Constants.h"

#include <cmath>

namespace qz {

namespace {
// Half the distance between the made-up fingers of a direct gesture.
constexpr double DIRECT_HALF_SPAN = 40;
} // namespace

TwoFingerDragGestureRecognizer::TwoFingerDragGestureRecognizer(Action action)
    : GestureRecognizer(std::move(action)) {}

void TwoFingerDragGestureRecognizer::updateDirect(const Vector2 &location, double timestamp) {
    moveDirectTouches(location, timestamp);
}

std::vector<Vector2> TwoFingerDragGestureRecognizer::directTouchLocations(const Vector2 &location) const {
    // Both fingers get the same height, so their vertical spread is zero.
    const Vector2 half(DIRECT_HALF_SPAN, 0);
    return {location - half, location + half};
}

void TwoFingerDragGestureRecognizer::reset() {
    GestureRecognizer::reset();
    prevTouch_.reset();
}

void TwoFingerDragGestureRecognizer::recognize(TouchPhase phase) {
    if (phase == TouchPhase::ended) {
        prevTouch_.reset();
        // A lift before the gesture has begun counts as a failure, not as an end.
        setState(state() == State::possible ? State::failed : State::ended);
        return;
    }
    if (phase != TouchPhase::moved || numberOfTouches() != 2)
        return;

    const TwoFingerTouch current{location(0), location(1), location(), timestamp()};
    const double verticalSpread = std::abs(current.t0.y - current.t1.y);
    switch (state()) {
    case State::possible:
        if (verticalSpread < maximumVerticalThreshold_)
            recognizeStart(current);
        break;
    case State::began:
        setState(State::changed);
        break;
    case State::changed:
        // A spread of exactly the limit neither starts a gesture nor cancels a running one. The
        // first move after the beginning goes to changed without this test.
        if (verticalSpread > maximumVerticalThreshold_) {
            setState(State::cancelled);
            prevTouch_.reset();
        } else {
            setState(State::changed);
        }
        break;
    default:
        break;
    }
}

void TwoFingerDragGestureRecognizer::recognizeStart(const TwoFingerTouch &current) {
    if (!prevTouch_) {
        // The anchor stays put while waiting, so small steps add up: with the default 30 points,
        // steps of 10 pass the distance test at the fourth, since exactly 30 is not enough.
        prevTouch_ = current;
        return;
    }
    // Time is measured from the anchor, not the previous event. With the default limit, a movement
    // 0.25 seconds after it is already too late and falls through to the failure below.
    if (std::abs(prevTouch_->timestamp - current.timestamp) < maximumTimeDelta_) {
        if (!(std::abs(prevTouch_->center.y - current.center.y) > minimumVerticalDelta_))
            return;
        // The angle between the centre's previous and current position vectors, in single precision.
        const float px = static_cast<float>(prevTouch_->center.x);
        const float py = static_cast<float>(prevTouch_->center.y);
        const float cx = static_cast<float>(current.center.x);
        const float cy = static_cast<float>(current.center.y);
        const float angle = std::atan2(cy * px - cx * py, cy * py + cx * px) * static_cast<float>(RAD2DEG);
        if (angle < maximumHorizontalThreshold_) {
            begin();
            return;
        }
    }
    prevTouch_.reset();
    setState(State::failed);
}

} // namespace qz
