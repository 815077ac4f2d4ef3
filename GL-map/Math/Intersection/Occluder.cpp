/*
 * Precomputes the horizon of a sphere seen from a camera, using the right triangle between camera,
 * centre and tangent point. A camera exactly on the surface gets no horizon either.
 */
#include "Math/Intersection/Occluder.h"

#include <cmath>

namespace qz {

Occluder::Occluder(const Vector3 &position, double radius, const Vector3 &cameraPosition)
    : position(position), radius(radius), cameraPosition(cameraPosition) {
    const Vector3 v = position - cameraPosition;
    const double dSquared = v.lengthSquared();
    if (radius * radius < dSquared) {
        const double d = std::sqrt(dSquared);
        const double horizon = std::sqrt(dSquared - radius * radius);
        horizonDistance = horizon;
        horizonPlaneNormal = v / d;
        // With radius 3 and distance 5 the horizon is 4 away and its plane lies 16 / 5 = 3.2 along
        // the view to the centre.
        horizonPlanePosition = cameraPosition + v / d * (horizon * horizon / d);
    }
}

} // namespace qz
