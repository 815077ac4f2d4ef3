#include "Math/Transformation.h"

#include "Math/Math.h"

#include <cmath>

namespace qz::Transformation {

Matrix4 localFrame(const Vector3 &p) {
    Vector3 up = p.normalized();
    // (0, 1, 0) x up, which vanishes on the polar axis.
    const Vector3 towardsEast(up.z, 0, -up.x);
    const Vector3 east =
        towardsEast.x == 0 && towardsEast.z == 0 ? Vector3::unitX() : towardsEast.normalized();
    Vector3 south = east.cross(up);
    // A point within rounding of the origin has no direction of its own; the sign of p.z orients it.
    const auto atZero = [](double v) {
        return Math::equalsElipson(v, 0, 1e-14);
    };
    if (atZero(p.x) && atZero(p.y) && atZero(p.z)) {
        const double side = std::signbit(p.z) ? -1 : 1;
        up = up * side;
        south = south * side;
    }

    Matrix4 m = Matrix4::identity();
    m.m11 = east.x;
    m.m12 = east.y;
    m.m13 = east.z;
    m.m21 = up.x;
    m.m22 = up.y;
    m.m23 = up.z;
    m.m31 = south.x;
    m.m32 = south.y;
    m.m33 = south.z;
    return m;
}

} // namespace qz::Transformation
