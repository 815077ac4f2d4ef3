/*
 * Evaluates a spline by scaling the parameter to a segment index and a fraction, picking the four
 * control points around that segment, then blending each coordinate separately. Every segment gets
 * an equal share of the parameter, whatever its length.
 */
#include "Math/CatmullRomCurve.h"

#include "Support/Log.h"

#include <cmath>
#include <cstdlib>

namespace qz {

namespace {
// Hermite form of one coordinate between x1 and x2 with non-uniform knot spacing.
double interpolateCoordinate(double x0, double x1, double x2, double x3, double dt0, double dt1, double dt2,
                             double w) {
    // Tangents at x1 and x2, scaled by dt1 because w runs 0...1 over the middle segment. The three
    // spacings are divisors and must not be zero.
    const double m1 = ((x1 - x0) / dt0 - (x2 - x0) / (dt0 + dt1) + (x2 - x1) / dt1) * dt1;
    const double m2 = ((x2 - x1) / dt1 - (x3 - x1) / (dt1 + dt2) + (x3 - x2) / dt2) * dt1;
    return x1 + m1 * w + (3 * x2 - 3 * x1 - 2 * m1 - m2) * w * w + (2 * x1 - 2 * x2 + m1 + m2) * w * w * w;
}
} // namespace

Vector3 CatmullRomCurve::getPoint(double t) const {
    const auto l = static_cast<long>(points.size());
    if (l < 3) {
        qzFatalError("Not enough points to generate spline");
    }

    // A closed curve has one extra segment. Four open points at t = 0.5 give p = 1.5: halfway
    // between points 1 and 2.
    const double p = static_cast<double>(closed ? l : l - 1) * t;
    auto i = static_cast<long>(std::floor(p));
    double w = p - static_cast<double>(i);

    if (closed) {
        if (i <= 0) {
            i += (std::abs(i) / l + 1) * l;
        }
    } else if (w == 0 && i == l - 1) {
        // At t = 1 an open curve has no segment after its last point, so the end of the previous
        // one is used.
        i = l - 2;
        w = 1;
    }

    const auto at = [&](long index) {
        return points[static_cast<std::size_t>(((index % l) + l) % l)];
    };

    // An open end lacks an outer neighbour, so one is made by mirroring the inner point through
    // the end.
    const Vector3 p0 = closed || i > 0 ? at(i - 1) : at(0) + (at(0) - at(1));
    const Vector3 p1 = at(i);
    const Vector3 p2 = at(i + 1);
    const Vector3 p3 = closed || i + 2 < l ? at(i + 2) : at(l - 1) + (at(l - 1) - at(l - 2));

    // Centripetal spacing: the square root of the chord length.
    double dt0 = std::pow((p1 - p0).lengthSquared(), 0.25);
    double dt1 = std::pow((p2 - p1).lengthSquared(), 0.25);
    double dt2 = std::pow((p3 - p2).lengthSquared(), 0.25);
    // Repeated points would make a spacing of zero.
    if (dt1 < 1e-4) {
        dt1 = 1.0;
    }
    if (dt0 < 1e-4) {
        dt0 = dt1;
    }
    if (dt2 < 1e-4) {
        dt2 = dt1;
    }

    return {interpolateCoordinate(p0.x, p1.x, p2.x, p3.x, dt0, dt1, dt2, w),
            interpolateCoordinate(p0.y, p1.y, p2.y, p3.y, dt0, dt1, dt2, w),
            interpolateCoordinate(p0.z, p1.z, p2.z, p3.z, dt0, dt1, dt2, w)};
}

} // namespace qz
