#pragma once

#include "Platform/Gestures/GestureRecognizer.h"

#include <optional>

namespace qz {

// Two fingers side by side dragged up or down together (the tilt drag). It waits for the fingers'
// centre to move vertically by more than `minimumVerticalDelta` within `maximumTimeDelta` of the first
// two-finger movement, and fails when that takes too long or the movement is not vertical enough.
// Fingers more than `maximumVerticalThreshold` apart vertically do not count as side by side.
class TwoFingerDragGestureRecognizer : public GestureRecognizer {
public:
    struct TwoFingerTouch {
        Vector2 t0;
        Vector2 t1;
        // The recogniser's location: the fingers' centroid.
        Vector2 center;
        double timestamp = 0;
    };

    explicit TwoFingerDragGestureRecognizer(Action action = nullptr);

    double maximumVerticalThreshold() const { return maximumVerticalThreshold_; }
    void setMaximumVerticalThreshold(double points) { maximumVerticalThreshold_ = points; }
    double maximumHorizontalThreshold() const { return maximumHorizontalThreshold_; }
    void setMaximumHorizontalThreshold(double degrees) { maximumHorizontalThreshold_ = degrees; }
    double minimumVerticalDelta() const { return minimumVerticalDelta_; }
    void setMinimumVerticalDelta(double points) { minimumVerticalDelta_ = points; }
    double maximumTimeDelta() const { return maximumTimeDelta_; }
    void setMaximumTimeDelta(double seconds) { maximumTimeDelta_ = seconds; }
    const std::optional<TwoFingerTouch> &prevTouch() const { return prevTouch_; }

    // Moves the made-up fingers of a direct gesture, side by side about `location`.
    void updateDirect(const Vector2 &location, double timestamp);

    void reset() override;

protected:
    void recognize(TouchPhase phase) override;
    std::vector<Vector2> directTouchLocations(const Vector2 &location) const override;

private:
    void recognizeStart(const TwoFingerTouch &current);

    double maximumVerticalThreshold_ = 125;
    double maximumHorizontalThreshold_ = 45;
    double minimumVerticalDelta_ = 30;
    double maximumTimeDelta_ = 0.25;
    std::optional<TwoFingerTouch> prevTouch_;
};

} // namespace qz
