#pragma once

#include "Math/Vector2.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qz {

enum class GestureRecognizerState { possible, began, changed, ended, cancelled, failed };

// One finger in a touch event: an identifier that stays the same from touch-down to lift-off, and
// the location in the view, in points with the origin top-left.
struct GestureTouch {
    std::int64_t identifier = 0;
    Vector2 location;
};

// A continuous gesture recogniser, fed by the host in one of two ways:
// - touches: every touch event of the view goes to every recogniser (touchesBegan/Moved/Ended/
//   Cancelled with the touches the event concerns). Touches the recogniser does not know (moves
//   without a touch-down, or fingers that were down when it was disabled) are ignored.
// - direct: a host mapping another device (a mouse) drives it with beginDirectGesture, the
//   subclass's updateDirect and endDirectGesture. The recogniser then makes up touches that agree
//   with the values given, so targets see the same as with fingers. Touch events are ignored
//   meanwhile, and a direct gesture can only start while no finger is down.
// The action runs on every change to began, changed, ended or cancelled (not to failed). A finished
// gesture (ended, cancelled or failed) stays so until all its fingers have lifted, then the
// recogniser resets to possible. Fingers lifting in an event still count, with their last location,
// until the action for that event has run. Main thread only.
class GestureRecognizer {
public:
    using State = GestureRecognizerState;
    using Action = std::function<void(GestureRecognizer &)>;
    // Asked when the gesture is about to begin; false makes it fail instead.
    using ShouldBegin = std::function<bool(const GestureRecognizer &)>;

    explicit GestureRecognizer(Action action = nullptr);
    virtual ~GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer &) = delete;
    GestureRecognizer &operator=(const GestureRecognizer &) = delete;

    void setAction(Action action) { action_ = std::move(action); }
    void setShouldBegin(ShouldBegin shouldBegin) { shouldBegin_ = std::move(shouldBegin); }

    State state() const { return state_; }
    bool isEnabled() const { return isEnabled_; }
    // Disabling cancels a gesture in progress and forgets every finger that is down.
    void setEnabled(bool enabled);
    bool isDirect() const { return isDirect_; }

    std::size_t numberOfTouches() const { return touches_.size(); }
    // The centroid of the touches, in the view's points; the last one seen when no finger is down.
    Vector2 location() const;
    // Touches are numbered in the order they came down; an index past the last gives location().
    Vector2 location(std::size_t ofTouch) const;
    // Seconds, as the host stamps its events.
    double timestamp() const { return timestamp_; }

    void touchesBegan(std::span<const GestureTouch> touches, double timestamp);
    void touchesMoved(std::span<const GestureTouch> touches, double timestamp);
    void touchesEnded(std::span<const GestureTouch> touches, double timestamp);
    void touchesCancelled(std::span<const GestureTouch> touches, double timestamp);

    // Begins at once (no movement threshold), unless disabled, busy with fingers or refused.
    void beginDirectGesture(const Vector2 &location, double timestamp);
    void endDirectGesture(double timestamp);
    void cancelDirectGesture(double timestamp);

    // Forgets the gesture without telling the target; subclasses clear their values too.
    virtual void reset();

protected:
    enum class TouchPhase { began, moved, ended };

    struct TrackedTouch {
        std::int64_t identifier = 0;
        Vector2 location;
        bool lifted = false;
    };

    // Decides the state after the touches were updated; called while possible, began or changed.
    // Once every finger has lifted, an active gesture ends without the subclass's help.
    virtual void recognize(TouchPhase phase) = 0;
    // The made-up touches of a direct gesture at `location`, from the subclass's current values.
    virtual std::vector<Vector2> directTouchLocations(const Vector2 &location) const { return {location}; }

    const std::vector<TrackedTouch> &touches() const { return touches_; }
    std::size_t numberOfTouchesDown() const;
    // Whether the touch at `index` is lifting in the current event.
    bool isTouchLifted(std::size_t index) const { return index < touches_.size() && touches_[index].lifted; }
    // The identifiers of the first `count` touches (fewer when fewer are down).
    std::vector<std::int64_t> touchIdentifiers(std::size_t count) const;
    double previousTimestamp() const { return previousTimestamp_; }
    bool isActive() const { return state_ == State::began || state_ == State::changed; }
    bool isDirectlyActive() const { return isDirect_ && isActive(); }

    void setState(State state);
    // Began, or failed when the host refuses.
    void begin();
    // For the subclasses' updateDirect, after they stored their new values.
    void moveDirectTouches(const Vector2 &location, double timestamp);

private:
    bool isFinished() const;
    void stamp(double timestamp);
    void process(TouchPhase phase);
    // Updates the known, unlifted touches among `touches`; false when there were none.
    bool applyToTrackedTouches(std::span<const GestureTouch> touches, bool moveTo, bool lift);
    void finishEvent();

    Action action_;
    ShouldBegin shouldBegin_;
    State state_ = State::possible;
    bool isEnabled_ = true;
    bool isDirect_ = false;
    std::vector<TrackedTouch> touches_;
    Vector2 lastLocation_;
    double timestamp_ = 0;
    double previousTimestamp_ = 0;
    int pendingActions_ = 0;
    bool isDelivering_ = false;
};

} // namespace qz
