#include "Camera/PanGestureHandler.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraMomentumAnimation.h"
#include "Map.h"
#include "Platform/Gestures/PanGestureRecognizer.h"

#include <algorithm>

namespace qz {

namespace {
constexpr double SPEED_SCALE = 0.75;
constexpr double MIN_MOMENTUM_SPEED = 0.1;
constexpr double MOMENTUM_FRICTION = 0.92;
// The momentum turns the globe by its speed times the whole drag's rotation each frame; the first
// frame's turn is held to this (radians), so that a long fast drag coasts on a little instead of
// spinning the globe round. Friction makes the whole coast 1 / (1 - friction) times as much.
constexpr double MAX_MOMENTUM_STEP = 1 * DEG2RAD;
} // namespace

PanGestureHandler::PanGestureHandler(Map &map, std::shared_ptr<PanGestureRecognizer> recognizer)
    : GestureHandler(map, std::move(recognizer)) {}

void PanGestureHandler::handle() {
    GestureRecognizer &recognizer = *this->recognizer();
    const Vector2 location = recognizer.location();
    if (recognizer.numberOfTouches() != 1) {
        recognizer.setEnabled(false);
        recognizer.setEnabled(true);
        isValid_ = false;
    }
    switch (recognizer.state()) {
    case GestureRecognizerState::began:
        began(location);
        break;
    case GestureRecognizerState::changed:
        changed(location);
        break;
    case GestureRecognizerState::ended:
        ended(location);
        break;
    default:
        isValid_ = false;
        break;
    }
    previousTouchPosition_ = location;
}

void PanGestureHandler::began(const Vector2 &location) {
    MapCamera &camera = this->camera();
    startQuaternion_ = camera.transform()->rot();
    startTouchPosition_ = location;
    momentumCalculator_.clear();
    isValid_ = false;
    const std::optional<Vector3> hit = globePointAt(location);
    if (!hit)
        return;
    startCartesian_ = *hit;
    // Leaving the globe before the first move must not fall back to an earlier gesture's pose.
    previousQuaternion_ = startQuaternion_;
    previousCartesian_ = startCartesian_;
    isValid_ = true;
    camera.cancelAnimation(false);
}

void PanGestureHandler::changed(const Vector2 &location) {
    if (!isValid_)
        return;
    MapCamera &camera = this->camera();
    camera.transform()->setRot(startQuaternion_);
    camera.updateMatrices();
    if (const std::optional<Vector3> hit = globePointAt(location)) {
        const Quaternion rotation = startQuaternion_ * Quaternion::getRotation(startCartesian_, *hit);
        camera.transform()->setRot(rotation);
        previousQuaternion_ = rotation;
        previousCartesian_ = *hit;
    } else {
        camera.transform()->setRot(previousQuaternion_);
    }
    map().markAsDirty(true);
    momentumCalculator_.add(location, now());
}

void PanGestureHandler::ended(const Vector2 &location) {
    if (inertiaEnabled_) {
        momentumCalculator_.add(location, now());
        const double speed = momentumCalculator_.velocity().length() * SPEED_SCALE;
        if (speed > MIN_MOMENTUM_SPEED) {
            const Quaternion rotation = Quaternion::getRotation(startCartesian_, previousCartesian_);
            const double dragAngle = rotation.toAxisAngle().w;
            const double velocity = dragAngle > 0 ? std::min(speed, MAX_MOMENTUM_STEP / dragAngle) : speed;
            camera().setAnimation(
                std::make_shared<MapCameraMomentumAnimation>(velocity, rotation, MOMENTUM_FRICTION));
        }
    }
    isValid_ = false;
}

} // namespace qz
