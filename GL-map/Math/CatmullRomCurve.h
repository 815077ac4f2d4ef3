#pragma once

#include "Math/Vector3.h"

#include <utility>
#include <vector>

namespace qz {

// Centripetal Catmull-Rom spline through the points in order.
struct CatmullRomCurve {
    std::vector<Vector3> points;
    // Runs on from the last point back to the first.
    bool closed = false;

    explicit CatmullRomCurve(std::vector<Vector3> points) : points(std::move(points)) {}

    // The point at parameter t in 0...1; needs at least three points.
    Vector3 getPoint(double t) const;
};

} // namespace qz
