/*
 * Turns the angle from the fingers' centroid to the first finger into the camera's heading. A
 * began event stores that angle and the current heading, and update() works from both, whether
 * handle() or the pinch handler calls it. Outside a rotation isValid_ makes update() refuse, and a
 * threshold once passed stays passed for the rest of the gesture.
 */
#include "Camera/RotationGestureHandler.h"

#include "Camera/MapCamera.h"
#include "Map.h"
#include "Platform/Gestures/RotationGestureRecognizer.h"

#include <cmath>

namespace qz {

namespace {
// In radians: a centroid of (100, 100) with the first touch at (100, 150) gives π/2.
double fingerAngle(const Vector2 &centroid, const Vector2 &firstTouch) {
    return std::atan2(firstTouch.y - centroid.y, firstTouch.x - centroid.x);
}
} // namespace

RotationGestureHandler::RotationGestureHandler(Map &map,
                                               std::shared_ptr<RotationGestureRecognizer> recognizer)
    : GestureHandler(map, std::move(recognizer)) {}

void RotationGestureHandler::handle() {
    const GestureRecognizer &recognizer = *this->recognizer();
    const Vector2 centroid = recognizer.location();
    const Vector2 firstTouch = recognizer.location(0);
    if (recognizer.numberOfTouches() != 2)
        isValid_ = false;
    switch (recognizer.state()) {
    case GestureRecognizerState::began:
        startHeading_ = camera().heading();
        hasPassedRotationThreshold_ = false;
        startRotation_ = fingerAngle(centroid, firstTouch);
        isValid_ = true;
        break;
    case GestureRecognizerState::changed:
        if (!isValid_)
            break;
        camera().cancelAnimation(false);
        if (update(centroid, firstTouch))
            map().markAsDirty(true);
        break;
    case GestureRecognizerState::ended:
        isValid_ = false;
        hasPassedRotationThreshold_ = false;
        break;
    default:
        break;
    }
}

bool RotationGestureHandler::update(const Vector2 &centroid, const Vector2 &firstTouch) {
    if (!isValid_)
        return false;
    const double angle = fingerAngle(centroid, firstTouch);
    if (!hasPassedRotationThreshold_) {
        if (!(std::abs(angle - startRotation_) > minRotationThreshold_))
            return false;
        hasPassedRotationThreshold_ = true;
    }
    // With a start angle of 1.0, a start heading of 0.2 and an angle of 1.1, the heading becomes
    // 0.3. The turn spent on reaching the threshold is included, so the heading catches up in one
    // step when it is passed.
    camera().setHeading(angle - startRotation_ + startHeading_);
    return true;
}

} // namespace qz
