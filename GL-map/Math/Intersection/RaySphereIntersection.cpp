/*
 * Puts the ray into the sphere equation, which gives a quadratic in t, and keeps only the part of
 * the solution at or ahead of the origin.
 */
#include "Math/Intersection/RaySphereIntersection.h"

#include <algorithm>
#include <cmath>

namespace qz {

std::optional<RaySphereHit> raySphereIntersection(const Vector3 &origin, const Vector3 &direction,
                                                  const Vector3 &center, double radius) {
    const Vector3 fromCenter = origin - center;
    const double a = direction.dot(direction);
    const double b = 2 * direction.dot(fromCenter);
    const double k = fromCenter.lengthSquared() - radius * radius;
    const double discriminant = b * b - 4 * a * k;

    if (discriminant < 0) {
        return std::nullopt;
    }
    if (discriminant > 0) {
        const double root = std::sqrt(discriminant);
        // From (0, 0, -3) along (0, 0, 1) at a unit sphere around zero: a = 1, b = -6, k = 8,
        // discriminant 4, so the roots are 4 and 2.
        const double t1 = (-b + root) / (2 * a);
        const double t2 = (-b - root) / (2 * a);
        const double far = std::max(t1, t2);
        if (far < 0) {
            return std::nullopt;
        }
        const double near = std::min(t1, t2);
        return RaySphereHit{near > 0 ? near : 0, far};
    }
    const double t = -b / (2 * a);
    // The negated test also rejects NaN, which 0 / 0 yields for a zero direction.
    if (!(t > 0)) {
        return std::nullopt;
    }
    return RaySphereHit{t, t};
}

} // namespace qz
