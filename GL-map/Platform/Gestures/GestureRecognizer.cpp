/*
 * Turns touch events, or a directly driven gesture, into state changes and action calls. Each
 * event updates the tracked touches, stamps the time, lets the subclass or the direct path choose
 * a state, and ends in finishEvent. setState only counts the actions owed; finishEvent runs them,
 * then drops lifted touches and resets once none remain. That order lets an action still see the
 * fingers that are lifting.
 */
#include "Platform/Gestures/GestureRecognizer.h"

#include <algorithm>

namespace qz {

GestureRecognizer::GestureRecognizer(Action action) : action_(std::move(action)) {}

void GestureRecognizer::setEnabled(bool enabled) {
    isEnabled_ = enabled;
    if (enabled)
        return;
    if (isActive())
        setState(State::cancelled);
    // Saved before the touches are cleared, so the cancel action still gets the last centroid from
    // location().
    if (!touches_.empty())
        lastLocation_ = location();
    touches_.clear();
    // Delivers the cancellation and, as no touches remain, resets. When called from inside the
    // action, it returns at once and the delivery loop already running does both.
    finishEvent();
}

// Lifting touches count until the event is over. With fingers at x = 10 and x = 30, the centroid
// stays at 20 while the second lifts and becomes 10 after the action has run.
Vector2 GestureRecognizer::location() const {
    if (touches_.empty())
        return lastLocation_;
    Vector2 sum;
    for (const TrackedTouch &touch : touches_)
        sum += touch.location;
    return sum / static_cast<double>(touches_.size());
}

Vector2 GestureRecognizer::location(std::size_t ofTouch) const {
    if (ofTouch >= touches_.size())
        return location();
    return touches_[ofTouch].location;
}

std::size_t GestureRecognizer::numberOfTouchesDown() const {
    return static_cast<std::size_t>(std::count_if(touches_.begin(), touches_.end(),
                                                  [](const TrackedTouch &touch) { return !touch.lifted; }));
}

std::vector<std::int64_t> GestureRecognizer::touchIdentifiers(std::size_t count) const {
    std::vector<std::int64_t> identifiers;
    for (std::size_t i = 0; i < touches_.size() && i < count; ++i)
        identifiers.push_back(touches_[i].identifier);
    return identifiers;
}

void GestureRecognizer::touchesBegan(std::span<const GestureTouch> touches, double timestamp) {
    if (!isEnabled_ || isDirect_ || touches.empty())
        return;
    for (const GestureTouch &touch : touches) {
        auto known = std::find_if(touches_.begin(), touches_.end(),
                                  [&](const TrackedTouch &t) { return t.identifier == touch.identifier; });
        // A repeated touch-down (an end the host lost) only moves the finger.
        if (known != touches_.end())
            known->location = touch.location;
        else
            touches_.push_back({touch.identifier, touch.location, false});
    }
    stamp(timestamp);
    process(TouchPhase::began);
}

bool GestureRecognizer::applyToTrackedTouches(std::span<const GestureTouch> touches, bool moveTo, bool lift) {
    if (!isEnabled_ || isDirect_)
        return false;
    // Touches this recognizer never saw begin (or saw end) are ignored.
    bool anyKnown = false;
    for (const GestureTouch &touch : touches) {
        for (TrackedTouch &tracked : touches_) {
            if (tracked.identifier == touch.identifier && !tracked.lifted) {
                if (moveTo)
                    tracked.location = touch.location;
                // A lift is never undone within an event; the touch stays in the list until
                // finishEvent removes it.
                tracked.lifted = tracked.lifted || lift;
                anyKnown = true;
            }
        }
    }
    return anyKnown;
}

void GestureRecognizer::touchesMoved(std::span<const GestureTouch> touches, double timestamp) {
    if (!applyToTrackedTouches(touches, true, false))
        return;
    stamp(timestamp);
    process(TouchPhase::moved);
}

void GestureRecognizer::touchesEnded(std::span<const GestureTouch> touches, double timestamp) {
    if (!applyToTrackedTouches(touches, true, true))
        return;
    stamp(timestamp);
    process(TouchPhase::ended);
}

// One known touch being cancelled is enough to stop the gesture. Fingers not named in the event
// stay tracked, which holds the finished state until they lift too. The location is not updated
// from a cancelled touch.
void GestureRecognizer::touchesCancelled(std::span<const GestureTouch> touches, double timestamp) {
    if (!applyToTrackedTouches(touches, false, true))
        return;
    stamp(timestamp);
    // The system took the fingers away: the whole gesture goes.
    if (isActive())
        setState(State::cancelled);
    else if (state_ == State::possible)
        setState(State::failed);
    finishEvent();
}

void GestureRecognizer::beginDirectGesture(const Vector2 &location, double timestamp) {
    if (!isEnabled_ || state_ != State::possible || !touches_.empty())
        return;
    // Set before begin(), so shouldBegin_ and the action can tell a direct gesture, and the
    // touches are in place for them to read.
    isDirect_ = true;
    std::int64_t identifier = 0;
    for (const Vector2 &touchLocation : directTouchLocations(location))
        touches_.push_back({identifier++, touchLocation, false});
    stamp(timestamp);
    begin();
    // If the host refused, the state is failed and this call resets at once, leaving the
    // recogniser ready for the next gesture.
    finishEvent();
}

void GestureRecognizer::moveDirectTouches(const Vector2 &location, double timestamp) {
    if (!isDirectlyActive())
        return;
    const std::vector<Vector2> locations = directTouchLocations(location);
    for (std::size_t i = 0; i < touches_.size() && i < locations.size(); ++i)
        touches_[i].location = locations[i];
    stamp(timestamp);
    // Set even when nothing moved, so each update from the host yields one action call.
    setState(State::changed);
    finishEvent();
}

void GestureRecognizer::endDirectGesture(double timestamp) {
    if (!isDirect_)
        return;
    stamp(timestamp);
    if (isActive())
        setState(State::ended);
    finishEvent();
}

void GestureRecognizer::cancelDirectGesture(double timestamp) {
    if (!isDirect_)
        return;
    stamp(timestamp);
    if (isActive())
        setState(State::cancelled);
    finishEvent();
}

void GestureRecognizer::reset() {
    state_ = State::possible;
    isDirect_ = false;
    touches_.clear();
    pendingActions_ = 0;
}

// Counts the calls owed instead of storing states: the action reads state_ when it runs. Failed
// and possible owe no call.
void GestureRecognizer::setState(State state) {
    state_ = state;
    if (state != State::possible && state != State::failed)
        ++pendingActions_;
}

void GestureRecognizer::begin() {
    if (shouldBegin_ && !shouldBegin_(*this))
        setState(State::failed);
    else
        setState(State::began);
}

bool GestureRecognizer::isFinished() const {
    return state_ == State::ended || state_ == State::cancelled || state_ == State::failed;
}

// Keeps the preceding event's time so a subclass can work out elapsed time; it must run before the
// subclass looks at the event.
void GestureRecognizer::stamp(double timestamp) {
    previousTimestamp_ = timestamp_;
    timestamp_ = timestamp;
}

void GestureRecognizer::process(TouchPhase phase) {
    // A finished gesture takes no further part, even if fingers keep moving, until finishEvent
    // resets it.
    if (!isFinished()) {
        recognize(phase);
        if (isActive() && numberOfTouchesDown() == 0)
            setState(State::ended);
    }
    finishEvent();
}

void GestureRecognizer::finishEvent() {
    // A target that disables its own recogniser is answered after it returns, not from inside.
    if (isDelivering_)
        return;
    isDelivering_ = true;
    // The count drops before the call, so an action that changes the state again adds a further
    // round, and one that calls reset() stops the loop.
    while (pendingActions_ > 0) {
        --pendingActions_;
        if (action_)
            action_(*this);
    }
    isDelivering_ = false;

    // Taken while lifted touches are still listed, so location() keeps their final centroid after
    // the last finger leaves.
    if (!touches_.empty())
        lastLocation_ = location();
    std::erase_if(touches_, [](const TrackedTouch &touch) { return touch.lifted; });
    // Made-up touches never lift, so a direct gesture resets as soon as it finishes; one made with
    // fingers waits for the list to empty.
    if (touches_.empty() || (isDirect_ && isFinished()))
        reset();
}

} // namespace qz
