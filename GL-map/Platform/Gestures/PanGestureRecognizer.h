#pragma once

#include "Platform/Gestures/GestureRecognizer.h"

#include <cstddef>
#include <limits>

namespace qz {

// Fingers dragging across the view. Begins once they have moved 10 points with a finger count within
// the limits; a count outside them later is reported, not refused. Ends when the last finger lifts.
class PanGestureRecognizer : public GestureRecognizer {
public:
    explicit PanGestureRecognizer(Action action = nullptr);

    std::size_t minimumNumberOfTouches() const { return minimumNumberOfTouches_; }
    void setMinimumNumberOfTouches(std::size_t count) { minimumNumberOfTouches_ = count; }
    std::size_t maximumNumberOfTouches() const { return maximumNumberOfTouches_; }
    void setMaximumNumberOfTouches(std::size_t count) { maximumNumberOfTouches_ = count; }

    // Points moved since the fingers came down; a finger joining or leaving does not move it.
    const Vector2 &translation() const { return translation_; }
    void setTranslation(const Vector2 &translation) { translation_ = translation; }
    // Points per second over the latest movement.
    const Vector2 &velocity() const { return velocity_; }

    // Moves the made-up finger of a direct gesture to `location`.
    void updateDirect(const Vector2 &location, double timestamp);

    void reset() override;

protected:
    void recognize(TouchPhase phase) override;

private:
    bool hasAllowedTouchCount() const;
    void accumulate(const Vector2 &delta);

    std::size_t minimumNumberOfTouches_ = 1;
    std::size_t maximumNumberOfTouches_ = std::numeric_limits<std::size_t>::max();
    Vector2 translation_;
    Vector2 velocity_;
    std::vector<std::int64_t> previousIdentifiers_;
    Vector2 previousCentroid_;
};

} // namespace qz
