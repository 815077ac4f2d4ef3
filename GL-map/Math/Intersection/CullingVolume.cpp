#include "Math/Intersection/CullingVolume.h"

#include <cmath>

namespace qz {

bool CullingVolume::isVisible(const BoundingSphere &sphere) const {
    for (const Plane &plane : planes) {
        // Touching from outside still counts as visible.
        if (plane.normal.dot(sphere.center) + plane.distance < -sphere.radius) {
            return false;
        }
    }
    for (const Occluder &occluder : occluders) {
        if (!occluder.horizonDistance) {
            return false;
        }
        // A sphere at least as large as the occluder always shows past it.
        if (sphere.radius < occluder.radius) {
            const double shrunkRadius = occluder.radius - sphere.radius;
            const double q =
                (sphere.center - occluder.position).lengthSquared() - shrunkRadius * shrunkRadius;
            if (q <= 0) {
                return false;
            }
            const double h = *occluder.horizonDistance + std::sqrt(q);
            if ((sphere.center - occluder.cameraPosition).lengthSquared() >=
                sphere.radius * sphere.radius + h * h) {
                return false;
            }
        }
    }
    return true;
}

} // namespace qz
