/*
 * Builds boxes by folding corners into a running minimum and maximum, and tests them by comparing
 * corners on all three axes at once. The sphere test instead measures the distance to the nearest
 * point of the box.
 */
#include "Math/Intersection/AABB.h"

#include <algorithm>
#include <limits>

namespace qz {

namespace {
constexpr double INF = std::numeric_limits<double>::infinity();

Vector3 componentMin(const Vector3 &a, const Vector3 &b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
Vector3 componentMax(const Vector3 &a, const Vector3 &b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}
bool lessOrEqual(const Vector3 &a, const Vector3 &b) {
    return a.x <= b.x && a.y <= b.y && a.z <= b.z;
}
} // namespace

AABB::AABB(std::span<const Vector3> positions) {
    // Starts inverted, so the first point sets both corners.
    Vector3 lo(INF, INF, INF);
    Vector3 hi(-INF, -INF, -INF);
    for (const Vector3 &p : positions) {
        lo = componentMin(lo, p);
        hi = componentMax(hi, p);
    }
    *this = AABB(lo, hi);
}

AABB AABB::fromAABBs(std::span<const AABB> boxes) {
    Vector3 lo(INF, INF, INF);
    Vector3 hi(-INF, -INF, -INF);
    for (const AABB &box : boxes) {
        // Both corners go into both folds, so a box whose corners are swapped on some axis still
        // counts in full.
        lo = componentMin(componentMin(lo, box.minimum), box.maximum);
        hi = componentMax(componentMax(hi, box.minimum), box.maximum);
    }
    return {lo, hi};
}

bool AABB::contains(const Vector3 &point) const {
    return lessOrEqual(minimum, point) && lessOrEqual(point, maximum);
}

bool AABB::contains(const AABB &box) const {
    return lessOrEqual(minimum, box.minimum) && lessOrEqual(box.maximum, maximum);
}

bool AABB::isContainedBy(const AABB &box) const {
    return box.contains(*this);
}

bool AABB::intersectsAABB(const AABB &box) const {
    // Boxes overlap only if their ranges meet on every axis.
    return lessOrEqual(minimum, box.maximum) && lessOrEqual(box.minimum, maximum);
}

bool AABB::intersectsSphere(const BoundingSphere &sphere) const {
    // Clamping the centre to the box gives its nearest point. For a box 0...1 and centre (3, 0.5,
    // 0.5) that is (1, 0.5, 0.5), 2 away, so radius 2 misses.
    const Vector3 nearest = componentMin(componentMax(sphere.center, minimum), maximum);
    return (sphere.center - nearest).length() < sphere.radius;
}

} // namespace qz
