#pragma once

#include "Math/Vector3.h"

#include <span>

namespace qz {

struct BoundingSphere {
    Vector3 center;
    double radius = 0;

    constexpr BoundingSphere() = default;
    constexpr BoundingSphere(Vector3 center, double radius) : center(center), radius(radius) {}
    // The smaller of Ritter's sphere and the sphere around the extremes' box centre; no points give the
    // empty sphere at the origin.
    explicit BoundingSphere(std::span<const Vector3> positions);

    // A sphere enclosing all given spheres, centred where the positions constructor would centre their
    // centres.
    static BoundingSphere fromBoundingSpheres(std::span<const BoundingSphere> spheres);

    friend constexpr bool operator==(const BoundingSphere &, const BoundingSphere &) = default;
};

} // namespace qz
