/*
 * Orbits the camera around a followed marker. Input handlers only change the radius and the
 * angular velocity; update(), called once a frame, turns these into angles, an eye position and
 * the camera's matrix. A drag must begin with lastTouchPosition set to its starting point, or the
 * first step measures from a stale one.
 */
#include "TrackballControls.h"

#include "Camera/MapCamera.h"
#include "Math/Constants.h"
#include "Math/Matrix4.h"
#include "Math/Quaternion.h"
#include "Platform/QZMapView.h"
#include "Platform/WheelZoom.h"
#include "Renderer/Model/Marker.h"

#include <algorithm>
#include <cmath>

namespace quorza {

namespace {
// Below this distance from the globe's centre the camera is at the ground.
constexpr double GROUND_GUARD_DISTANCE = qz::EARTH_RADIUS * 1.000015;
// Where phi is held when the camera would swing under the ground.
constexpr double GROUND_GUARD_PHI = -0.005;

qz::Vector3 rotatedAbout(const qz::Vector3 &point, const qz::Vector3 &centre, const qz::Vector3 &axis,
                         double angle) {
    return centre + qz::Quaternion::fromAxisAngle({axis.x, axis.y, axis.z, angle}).rotate(point - centre);
}
} // namespace

TrackballControls::TrackballControls(qz::QZMapView &mapView)
    : TrackballControls(mapView.camera(), [&mapView] { return mapView.bounds(); }) {}

TrackballControls::TrackballControls(qz::MapCamera &camera, ViewSize viewSize)
    : camera_(camera), viewSize_(std::move(viewSize)) {}

void TrackballControls::handleDrag(const qz::Vector2 &point) {
    const qz::Vector2 size = viewSize_();
    // With a speed of 0.175, moving y up by 100 in a view 800 high adds 0.175 × 100 × 2π / 800,
    // about 0.137 radians per frame. Damping of 0.2 lets that run on to five times as much in
    // total.
    const qz::Vector2 d = lastTouchPosition - point;
    // A view of no size (minimised) turns nothing rather than dividing by zero.
    if (size.y > 0)
        sphericalDelta.phi -= rotationSpeed * d.y * 2 * std::numbers::pi / size.y;
    if (size.x > 0)
        sphericalDelta.theta -= rotationSpeed * d.x * 2 * std::numbers::pi / size.x;
    lastTouchPosition = point;
}

void TrackballControls::handlePinch(double scale) {
    // A scale of 2 halves the distance. Zero, negative, infinite and NaN scales are ignored, as
    // they would spoil the radius for good.
    if (scale > 0 && std::isfinite(scale))
        radius /= scale;
}

void TrackballControls::handleWheel(double notches) {
    handlePinch(std::pow(WheelZoom::ZOOM_PER_NOTCH, notches));
}

void TrackballControls::update() {
    const auto followed = marker.lock();
    if (!followed)
        return;
    // The initial radius of 0.075 lies below minRadius, so unless it is changed the first update
    // raises it to 0.5.
    radius = std::clamp(radius, minRadius, maxRadius);

    const qz::Vector3 target = followed->transform()->pos();
    const qz::Quaternion &rotation = followed->transform()->rot();
    const qz::Vector3 right = rotation.right(), up = rotation.up();
    qz::Vector3 eye = target - rotation.forward() * (2 * followed->boundingSphere().radius * radius);

    spherical.phi += sphericalDelta.phi;
    spherical.theta += sphericalDelta.theta;
    // The test uses the eye set by the previous update. A negative phi velocity passes, so the
    // user can still turn away from the ground.
    if (camera_.eye().length() < GROUND_GUARD_DISTANCE && sphericalDelta.phi >= 0) {
        spherical.phi = GROUND_GUARD_PHI;
        sphericalDelta.phi = 0;
    }
    // Both axes come from the aircraft's unturned rotation. The two turns do not commute, so phi
    // has to stay first.
    eye = rotatedAbout(eye, target, right, spherical.phi);
    eye = rotatedAbout(eye, target, up, spherical.theta);

    sphericalDelta.phi *= 1 - damping;
    sphericalDelta.theta *= 1 - damping;

    // The up vector points from the globe's centre through the aircraft, so the view does not roll
    // when the aircraft banks.
    camera_.setModelMatrix(qz::Matrix4::lookAt(eye, target, target.normalized()));
}

} // namespace quorza
