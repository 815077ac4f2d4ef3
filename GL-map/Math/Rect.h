/*
 * An axis-aligned rectangle stored as its minimum corner plus size, with an overlap test that
 * relies on non-negative sizes.
 */
#pragma once

#include "Math/Vector2.h"

namespace qz {

struct Rect {
    Vector2 origin;
    Vector2 size;

    constexpr Rect() = default;
    constexpr Rect(Vector2 origin, Vector2 size) : origin(origin), size(size) {}
    constexpr Rect(double x, double y, double width, double height) : origin(x, y), size(width, height) {}

    // Touching edges count as intersecting.
    constexpr bool intersects(const Rect &other) const {
        // On each axis, neither rectangle may start beyond the other's end: spans 0 to 2 and 2 to
        // 5 intersect.
        return origin.x <= other.origin.x + other.size.x && origin.y <= other.origin.y + other.size.y &&
               other.origin.x <= origin.x + size.x && other.origin.y <= origin.y + size.y;
    }

    friend constexpr bool operator==(const Rect &, const Rect &) = default;
};

} // namespace qz
