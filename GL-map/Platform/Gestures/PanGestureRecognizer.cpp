/*
 * Recognises a drag by following the centroid of the fingers, adding up its movement and deriving
 * a velocity from the latest step. Touch events arrive through recognize after the base class has
 * updated touches and timestamps; a directly driven pan comes through updateDirect, which must do
 * its sums before it updates them.
 */
#include "Platform/Gestures/PanGestureRecognizer.h"

namespace qz {

namespace {
// Movement that tells a pan from a resting or tapping finger.
constexpr double BEGIN_DISTANCE = 10;
} // namespace

PanGestureRecognizer::PanGestureRecognizer(Action action) : GestureRecognizer(std::move(action)) {}

void PanGestureRecognizer::updateDirect(const Vector2 &location, double timestamp) {
    if (!isDirectlyActive())
        return;
    // Measured before moveDirectTouches overwrites the old location and time. Going from x = 100
    // at 1.0 s to x = 110 at 1.5 s adds 10 to the translation and gives a velocity of 20 per
    // second.
    const Vector2 delta = location - this->location();
    const double elapsed = timestamp - this->timestamp();
    translation_ += delta;
    if (elapsed > 0)
        velocity_ = delta / elapsed;
    moveDirectTouches(location, timestamp);
}

void PanGestureRecognizer::reset() {
    GestureRecognizer::reset();
    translation_ = Vector2::zero();
    velocity_ = Vector2::zero();
    // Hosts may reuse identifiers; a stale list could match a new finger and count the jump from
    // the old centroid as movement.
    previousIdentifiers_.clear();
}

bool PanGestureRecognizer::hasAllowedTouchCount() const {
    const std::size_t count = numberOfTouchesDown();
    return count >= minimumNumberOfTouches_ && count <= maximumNumberOfTouches_;
}

void PanGestureRecognizer::accumulate(const Vector2 &delta) {
    translation_ += delta;
    const double elapsed = timestamp() - previousTimestamp();
    // Events with equal timestamps keep the previous velocity, which avoids dividing by zero.
    if (elapsed > 0)
        velocity_ = delta / elapsed;
}

void PanGestureRecognizer::recognize(TouchPhase phase) {
    // The centroid jumps when a finger joins or leaves; only movement of the same fingers counts.
    std::vector<std::int64_t> identifiers;
    std::vector<std::int64_t> identifiersDown;
    Vector2 centroidDown;
    for (const TrackedTouch &touch : touches()) {
        identifiers.push_back(touch.identifier);
        if (!touch.lifted) {
            identifiersDown.push_back(touch.identifier);
            centroidDown += touch.location;
        }
    }
    // Lifting fingers are still in this list, so their final movement counts.
    if (identifiers == previousIdentifiers_)
        accumulate(location() - previousCentroid_);
    // Lifting fingers are gone by the next event.
    previousIdentifiers_ = identifiersDown;
    // Uses only the fingers that stay. With fingers at x = 0 and x = 20, the reference becomes 0
    // when the second lifts, so a move to 3 adds 3, not -7.
    previousCentroid_ =
        identifiersDown.empty() ? Vector2::zero() : centroidDown / double(identifiersDown.size());

    if (state() == State::possible) {
        // Movement made with too few or too many fingers is discarded, so the begin distance is
        // measured from when the count is right. The count matters only here: a pan under way
        // continues until the last finger lifts.
        if (!hasAllowedTouchCount())
            translation_ = Vector2::zero();
        else if (phase == TouchPhase::moved && translation_.length() >= BEGIN_DISTANCE)
            begin();
        // Keeps the event that begins the pan from also marking it changed.
        return;
    }
    if (phase == TouchPhase::moved)
        setState(State::changed);
}

} // namespace qz
