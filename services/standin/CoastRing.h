#pragma once

#include "Math/Vector2.h"

#include <vector>

namespace qz {

// A closed polygon ring, its last point joined back to its first (not repeated). Rings are filled
// by the even-odd rule, so outer rings and holes need no orientation.
using CoastRing = std::vector<Vector2>;

// An axis-aligned rectangle, min inclusive.
struct CoastRect {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;

    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
    bool overlaps(const CoastRect &other) const {
        return minX < other.maxX && other.minX < maxX && minY < other.maxY && other.minY < maxY;
    }
};

CoastRect boundsOf(const CoastRing &ring);

// The part of the ring inside the rectangle (Sutherland-Hodgman). Where the ring leaves and comes
// back, the result runs along the rectangle's edge, there and back again: zero area, so the even-odd
// fill is still right. Points on the rectangle's edges carry its exact coordinates.
CoastRing clipRing(const CoastRing &ring, const CoastRect &rect);

// Twice the signed area.
double doubleArea(const CoastRing &ring);

} // namespace qz
