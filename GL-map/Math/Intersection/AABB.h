#pragma once

#include "Math/Intersection/BoundingSphere.h"
#include "Math/Vector3.h"

#include <span>

namespace qz {

// Axis-aligned box. All containment and overlap tests are inclusive of the faces.
struct AABB {
    Vector3 minimum;
    Vector3 maximum;
    Vector3 size;
    // Kept beside the corners and settable on its own.
    Vector3 center;

    constexpr AABB() = default;
    constexpr AABB(Vector3 minimum, Vector3 maximum)
        : minimum(minimum), maximum(maximum), size(maximum - minimum), center((minimum + maximum) / 2) {}
    // No points give minimum +infinity and maximum -infinity.
    explicit AABB(std::span<const Vector3> positions);

    static AABB fromAABBs(std::span<const AABB> boxes);

    bool contains(const Vector3 &point) const;
    bool contains(const AABB &box) const;
    bool isContainedBy(const AABB &box) const;
    bool intersectsAABB(const AABB &box) const;
    // Strict: a sphere that only touches the box does not intersect it.
    bool intersectsSphere(const BoundingSphere &sphere) const;

    friend constexpr bool operator==(const AABB &, const AABB &) = default;
};

} // namespace qz
