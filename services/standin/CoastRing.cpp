/*
 * Measures polygon rings and cuts them to a rectangle. Clipping sends the ring through four
 * half-plane passes, one for each side, and each pass takes the previous one's output as its
 * input.
 */
#include "CoastRing.h"

#include <algorithm>

namespace qz {
namespace {

// One Sutherland-Hodgman pass against the half-plane `axis` (0: x, 1: y) >= limit, or <= limit
// when `keepBelow`.
void clipAgainst(const CoastRing &in, CoastRing &out, int axis, double limit, bool keepBelow) {
    out.clear();
    if (in.empty())
        return;
    auto coordinate = [axis](const Vector2 &p) {
        return axis == 0 ? p.x : p.y;
    };
    auto inside = [&](const Vector2 &p) {
        return keepBelow ? coordinate(p) <= limit : coordinate(p) >= limit;
    };
    auto crossing = [&](const Vector2 &a, const Vector2 &b) {
        // Called only when a and b lie on different sides of the limit, so their coordinates
        // differ and the divisor is not zero.
        double t = (limit - coordinate(a)) / (coordinate(b) - coordinate(a));
        return axis == 0 ? Vector2(limit, a.y + (b.y - a.y) * t) : Vector2(a.x + (b.x - a.x) * t, limit);
    };
    // Starting from the last point makes the first step treat the edge that closes the ring.
    Vector2 previous = in.back();
    bool previousInside = inside(previous);
    for (const Vector2 &point : in) {
        bool pointInside = inside(point);
        // The crossing goes in before the point itself, which keeps the output in ring order when
        // the ring enters the half-plane.
        if (pointInside != previousInside)
            out.push_back(crossing(previous, point));
        if (pointInside)
            out.push_back(point);
        previous = point;
        previousInside = pointInside;
    }
}

} // namespace

CoastRect boundsOf(const CoastRing &ring) {
    // An empty ring keeps these inverted bounds, which overlap no ordinary rectangle.
    CoastRect bounds{1e300, 1e300, -1e300, -1e300};
    for (const Vector2 &p : ring) {
        bounds.minX = std::min(bounds.minX, p.x);
        bounds.maxX = std::max(bounds.maxX, p.x);
        bounds.minY = std::min(bounds.minY, p.y);
        bounds.maxY = std::max(bounds.maxY, p.y);
    }
    return bounds;
}

CoastRing clipRing(const CoastRing &ring, const CoastRect &rect) {
    // The two buffers swap roles at each pass, since clipAgainst clears its output before reading
    // its input.
    CoastRing a, b;
    clipAgainst(ring, a, 0, rect.minX, false);
    clipAgainst(a, b, 0, rect.maxX, true);
    clipAgainst(b, a, 1, rect.minY, false);
    clipAgainst(a, b, 1, rect.maxY, true);
    return b;
}

double doubleArea(const CoastRing &ring) {
    double sum = 0;
    // For an empty ring j wraps around, but the loop body never runs. A unit square sums to 2 in
    // magnitude.
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        sum += ring[j].cross(ring[i]);
    return sum;
}

} // namespace qz
