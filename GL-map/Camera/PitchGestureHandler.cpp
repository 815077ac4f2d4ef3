/*
 * Turns the vertical travel of a two-finger drag into camera tilt, measured from the tilt and
 * location stored when the drag began. Pinch and rotation are switched off at that moment, so the
 * ended, cancelled and failed states all go through abandon(), which switches them on again. A
 * drag that is still valid when it ends also starts a tilt animation from the sampled velocity.
 */
#include "Camera/PitchGestureHandler.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraPitchMomentumAnimation.h"
#include "Map.h"
#include "Platform/Gestures/TwoFingerDragGestureRecognizer.h"

#include <numbers>

namespace qz {

namespace {
// A drag over the full view height tilts by 120°.
constexpr double TILT_PER_VIEW_HEIGHT = std::numbers::pi / 1.5 * RAD2DEG;
constexpr double MOMENTUM_FRICTION = 0.85;
} // namespace

PitchGestureHandler::PitchGestureHandler(Map &map, std::shared_ptr<TwoFingerDragGestureRecognizer> recognizer)
    : GestureHandler(map, std::move(recognizer)) {}

void PitchGestureHandler::setOtherGesturesEnabled(bool enabled) const {
    setGestureEnabled("pinch", enabled);
    setGestureEnabled("rotation", enabled);
}

void PitchGestureHandler::abandon() {
    isValid_ = false;
    setOtherGesturesEnabled(true);
}

void PitchGestureHandler::handle() {
    GestureRecognizer &recognizer = *this->recognizer();
    const Vector2 location = recognizer.location();
    // The touch count is checked before the state, so a change handled below finds isValid_ false
    // and leaves the tilt alone.
    if (recognizer.numberOfTouches() != 2) {
        recognizer.setEnabled(false);
        recognizer.setEnabled(true);
        abandon();
    }
    MapCamera &camera = this->camera();
    switch (recognizer.state()) {
    case GestureRecognizerState::began:
        startQuaternion_ = camera.transform()->rot();
        startTilt_ = camera.tilt();
        momentumCalculator_.clear();
        isValid_ = true;
        startLocation_ = location;
        startHeightAboveEarth_ = camera.heightAboveEarth();
        setOtherGesturesEnabled(false);
        break;
    case GestureRecognizerState::changed: {
        if (!isValid_)
            break;
        const double viewHeight = camera.frustum().viewportSize().y;
        // In a view 800 points high, a drag from y 600 to y 400 gives -200 / 800 * 120 = -30, so
        // the tilt becomes the start tilt plus 30 degrees.
        camera.setTilt(startTilt_ - (location.y - startLocation_.y) / viewHeight * TILT_PER_VIEW_HEIGHT);
        momentumCalculator_.add(camera.tilt(), now());
        map().markAsDirty(true);
        break;
    }
    case GestureRecognizerState::ended:
        // isValid_ has to be read here, before abandon() clears it.
        if (inertiaEnabled_ && isValid_) {
            momentumCalculator_.add(camera.tilt(), now());
            camera.setAnimation(std::make_shared<MapCameraPitchMomentumAnimation>(
                momentumCalculator_.velocity(), MOMENTUM_FRICTION));
        }
        abandon();
        break;
    case GestureRecognizerState::cancelled:
    case GestureRecognizerState::failed:
        abandon();
        break;
    default:
        break;
    }
}

} // namespace qz
