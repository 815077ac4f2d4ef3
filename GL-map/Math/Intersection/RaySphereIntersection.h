#pragma once

#include "Math/Vector3.h"

#include <optional>

namespace qz {

// Ray parameters where the ray meets the sphere; near is 0 when the ray starts inside.
struct RaySphereHit {
    double near = 0;
    double far = 0;
};

// Roots of |origin + t·direction - center| = radius; direction need not be unit length. None when the
// sphere is missed or lies wholly behind the origin.
std::optional<RaySphereHit> raySphereIntersection(const Vector3 &origin, const Vector3 &direction,
                                                  const Vector3 &center, double radius);

} // namespace qz
