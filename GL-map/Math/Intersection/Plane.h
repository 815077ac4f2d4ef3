#pragma once

#include "Math/Vector3.h"

namespace qz {

// A point x lies on the plane when normal·x + distance = 0 and on its inner side when the sum is positive.
struct Plane {
    Vector3 normal;
    double distance = 0;

    constexpr Plane() = default;
    constexpr Plane(Vector3 normal, double distance) : normal(normal), distance(distance) {}

    friend constexpr bool operator==(const Plane &, const Plane &) = default;
};

} // namespace qz
