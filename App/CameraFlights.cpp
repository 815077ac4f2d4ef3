/*
 * Turns a camera, and for two of the flights an aircraft, into a camera animation that is handed
 * to the caller; nothing is kept here. Framing a path and circling a point both depend on geometry
 * that may give no answer, so those results can be null and must be checked before use. The chase
 * flight and the turn back to north always yield an animation.
 */
#include "CameraFlights.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraFollowSplineAnimation.h"
#include "Camera/MapCameraLookAtAnimation.h"
#include "Camera/MapCameraOrbitAnimation.h"
#include "Camera/MapCameraReorientAnimation.h"
#include "Math/Constants.h"
#include "Math/Intersection/BoundingSphere.h"
#include "PlaneMarker.h"
#include "Renderer/Geometry/Polyline.h"

#include <cmath>

namespace quorza {

namespace {
// The path fills the view's width with a quarter of its radius to spare.
constexpr double FOCUS_MARGIN = 1.25;
} // namespace

std::shared_ptr<qz::MapCameraFollowSplineAnimation>
CameraFlights::follow(qz::MapCamera &camera, const std::shared_ptr<PlaneMarker> &plane,
                      std::function<void()> completion) {
    // The chase position follows the aircraft as it flies, so where it is now is as good as any.
    return std::make_shared<qz::MapCameraFollowSplineAnimation>(camera, plane, plane->transform()->pos(),
                                                                FOLLOW_SECONDS, std::move(completion));
}

std::shared_ptr<qz::MapCameraLookAtAnimation> CameraFlights::focus(qz::MapCamera &camera,
                                                                   const PlaneMarker &plane) {
    const auto &path = plane.flightPath();
    const auto &estimated = plane.flightPathEstimatedSegment();
    // Half the view's angle lies between its axis and its side edge. A sphere touches that edge
    // when its centre is radius / sin(half) away: at 60° across, a radius of 100 with the margin
    // gives 125 / 0.5 = 250.
    const double halfFov = camera.frustum().fovX() / 2;
    // Written as a negated comparison so that a NaN angle is refused along with zero, which would
    // divide by zero below.
    if (!path || !estimated || !(std::sin(halfFov) > 0))
        return nullptr;
    // The path and its estimated segment are merged into one sphere, so both fit in the view.
    const qz::BoundingSphere spheres[] = {path->boundingSphere(), estimated->boundingSphere()};
    const qz::BoundingSphere sphere = qz::BoundingSphere::fromBoundingSpheres(spheres);
    // A path without points yet has nothing to frame.
    if (!(sphere.radius > 0))
        return nullptr;
    const double distance = sphere.radius * FOCUS_MARGIN / std::sin(halfFov);
    const qz::Vector3 up = plane.transform()->rot() * qz::Vector3(0, 1, 0);
    // The animation takes a height above the Earth, not a distance from the sphere, so the point
    // at that distance along the aircraft's own up axis is measured from the origin first.
    const double height = (sphere.center + up * distance).length() - qz::EARTH_RADIUS;
    if (!std::isfinite(height))
        return nullptr;
    return std::make_shared<qz::MapCameraLookAtAnimation>(camera, sphere.center, FOCUS_TILT, height,
                                                          FOCUS_SECONDS);
}

std::shared_ptr<qz::MapCameraAnimation> CameraFlights::switchDimension(qz::MapCamera &camera, bool threeD) {
    // Turning north up needs no point on the globe, so only the other direction can fail.
    if (threeD)
        return std::make_shared<qz::MapCameraReorientAnimation>(camera);
    const std::optional<qz::Vector3> centre = camera.cartesianAtViewportPoint(qz::Vector2(0.5, 0.5));
    if (!centre)
        return nullptr;
    return std::make_shared<qz::MapCameraOrbitAnimation>(camera, *centre, camera.heightAboveEarth(),
                                                         THREE_D_TILT);
}

} // namespace quorza
