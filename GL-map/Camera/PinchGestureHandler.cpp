/*
 * Turns a two-finger or wheel pinch into a camera height while holding the globe point picked at
 * the start under the moving location. handle() passes on the recognizer's state: began() records
 * rotation, height and globe point, changed() derives the new height and rotation from those start
 * values, and ended() turns the sampled heights into a zoom animation. changed() does nothing
 * unless began() accepted the gesture, since it has no other base to work from.
 */
#include "Camera/PinchGestureHandler.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraZoomMomentumAnimation.h"
#include "Camera/RotationGestureHandler.h"
#include "Map.h"
#include "Math/Math.h"
#include "Platform/Gestures/PinchGestureRecognizer.h"

namespace qz {

namespace {
constexpr double MOMENTUM_FRICTION = 0.75;
// Zooming out between these heights (world units) levels the tilt; above the upper one it stays.
constexpr double TILT_FADE_START = 0.25 * EARTH_RADIUS;
constexpr double TILT_FADE_END = 6378.137;
} // namespace

// The base is initialised before the member, so it copies the pointer before the move empties it;
// both then share one recognizer.
PinchGestureHandler::PinchGestureHandler(Map &map, std::shared_ptr<PinchGestureRecognizer> recognizer)
    : GestureHandler(map, recognizer), pinchRecognizer_(std::move(recognizer)) {}

void PinchGestureHandler::handle() {
    const GestureRecognizer &recognizer = *pinchRecognizer_;
    const Vector2 location = recognizer.location();
    if (recognizer.numberOfTouches() != 2)
        isValid_ = false;
    switch (recognizer.state()) {
    case GestureRecognizerState::began:
        began(location);
        break;
    case GestureRecognizerState::changed:
        changed(location);
        break;
    case GestureRecognizerState::ended:
        ended();
        break;
    case GestureRecognizerState::cancelled:
        isValid_ = false;
        break;
    default:
        break;
    }
}

void PinchGestureHandler::began(const Vector2 &location) {
    MapCamera &camera = this->camera();
    startQuaternion_ = camera.transform()->rot();
    startHeightAboveEarth_ = camera.heightAboveEarth();
    isValid_ = false;
    // Heights left over from the last pinch would otherwise count towards this one's velocity.
    momentumCalculator_.clear();
    const std::optional<Vector3> hit = globePointAt(location);
    if (hit)
        startCartesian_ = *hit;
    isAnchored_ = hit.has_value();
    // Fingers need the globe between them; a wheel zooms wherever the pointer is.
    isValid_ = isAnchored_ || pinchRecognizer_->isDirect();
    if (isValid_)
        camera.cancelAnimation(false);
}

void PinchGestureHandler::changed(const Vector2 &location) {
    if (!isValid_)
        return;
    MapCamera &camera = this->camera();
    camera.cancelAnimation(false);
    const double previousHeight = camera.heightAboveEarth();
    // The scale is relative to the start of the pinch: from a height of 1000, a scale of 2 gives
    // 500 and 0.5 gives 2000. Dividing the current height instead would apply the scale again on
    // every event.
    camera.setHeightAboveEarth(startHeightAboveEarth_ / pinchRecognizer_->scale());
    const double height = camera.heightAboveEarth();
    momentumCalculator_.add(height, now());

    if (height <= TILT_FADE_END && previousHeight < height && height >= TILT_FADE_START) {
        // At half an Earth radius t is 0.25, which leaves three quarters of the tilt. The factor
        // works on the current tilt, not the one at the start, so the levelling builds up from
        // event to event.
        const double t = Math::clamp((height - TILT_FADE_START) / EARTH_RADIUS, 0.0, 1.0);
        camera.setTilt((1 - t) * camera.tilt());
    }

    if (isAnchored_)
        keepAnchorUnder(location);

    // The made-up fingers of a direct pinch say nothing about a rotation.
    if (!pinchRecognizer_->isDirect()) {
        // The cast gives null when no rotation handler is found under that name, and update()
        // refuses by itself while no rotation is under way.
        if (auto rotation = std::dynamic_pointer_cast<RotationGestureHandler>(gesture("rotation")))
            rotation->update(location, pinchRecognizer_->location(0));
    }
    map().markAsDirty(true);
}

void PinchGestureHandler::keepAnchorUnder(const Vector2 &location) {
    MapCamera &camera = this->camera();
    const Quaternion current = camera.transform()->rot();
    // startCartesian_ was picked under the start rotation, so the new point must be picked under
    // it too, with the matrices rebuilt first. The turn between the two points is then added to
    // the start rotation. If the location has left the globe, the rotation held before the call is
    // put back.
    camera.transform()->setRot(startQuaternion_);
    camera.updateMatrices();
    if (const std::optional<Vector3> hit = globePointAt(location))
        camera.transform()->setRot(startQuaternion_ * Quaternion::getRotation(startCartesian_, *hit));
    else
        camera.transform()->setRot(current);
}

void PinchGestureHandler::ended() {
    if (inertiaEnabled_) {
        momentumCalculator_.add(camera().heightAboveEarth(), now());
        camera().setAnimation(std::make_shared<MapCameraZoomMomentumAnimation>(momentumCalculator_.velocity(),
                                                                               MOMENTUM_FRICTION));
    }
    isValid_ = false;
}

} // namespace qz
