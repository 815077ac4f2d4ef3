/*
 * Gives the engine a four-component vector in double precision, used both as a plain tuple and as
 * a homogeneous coordinate. A Vector3 enters through the constructor that takes a separate w and
 * comes back through xyz(), which drops w, or toVector3(), which divides by it. The arithmetic,
 * length and comparison functions treat w like the other three components, so they work on the
 * tuple and not on the 3D point it may stand for.
 */
#pragma once

#include "Math/Constants.h"
#include "Math/SIMD.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Support/Log.h"

#include <cmath>
#include <functional>
#include <span>
#include <vector>

namespace qz {

struct Vector4 {
    double x = 0;
    double y = 0;
    double z = 0;
    double w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(double x, double y, double z, double w) : x(x), y(y), z(z), w(w) {}
    // Pass w = 1 for a point and w = 0 for a direction: toVector3() then returns v unchanged in
    // both cases.
    constexpr Vector4(Vector3 v, double w) : x(v.x), y(v.y), z(v.z), w(w) {}

    // Too short an array is a caller error.
    static Vector4 fromArray(std::span<const double> array) {
        if (array.size() < 4) {
            qzFatalError("Vector4 needs an array of at least 4 values");
        }
        return {array[0], array[1], array[2], array[3]};
    }
    std::vector<double> toArray() const { return {x, y, z, w}; }

    // w is 0 here too, so this is not the homogeneous origin, which would be (0, 0, 0, 1).
    static constexpr Vector4 zero() { return {0, 0, 0, 0}; }
    static constexpr Vector4 unitX() { return {1, 0, 0, 0}; }
    static constexpr Vector4 unitY() { return {0, 1, 0, 0}; }
    static constexpr Vector4 unitZ() { return {0, 0, 1, 0}; }
    static constexpr Vector4 unitW() { return {0, 0, 0, 1}; }

    constexpr Vector3 xyz() const { return {x, y, z}; }
    constexpr Vector2 xy() const { return {x, y}; }
    constexpr Vector2 xz() const { return {x, z}; }
    constexpr Vector2 yz() const { return {y, z}; }
    constexpr Vector2 zw() const { return {z, w}; }
    // Leaves w alone, so a vector with w other than 1 will still be divided by it in toVector3().
    constexpr void setXyz(Vector3 v) {
        x = v.x;
        y = v.y;
        z = v.z;
    }
    constexpr void setXy(Vector2 v) {
        x = v.x;
        y = v.y;
    }
    constexpr void setXz(Vector2 v) {
        x = v.x;
        z = v.y;
    }
    constexpr void setYz(Vector2 v) {
        y = v.x;
        z = v.y;
    }
    constexpr void setZw(Vector2 v) {
        z = v.x;
        w = v.y;
    }

    // Perspective divide, skipped for directions (w near 0).
    constexpr Vector3 toVector3() const {
        // The sign is removed by hand to keep the function constexpr. A negative w still divides:
        // (2, 4, 6, 2) and (-2, -4, -6, -2) both give (1, 2, 3).
        if ((w < 0 ? -w : w) < APPROX_EQUAL_TOLERANCE) {
            return xyz();
        }
        return {x / w, y / w, z / w};
    }

    constexpr double lengthSquared() const { return x * x + y * y + z * z + w * w; }
    double length() const { return std::sqrt(lengthSquared()); }
    constexpr double dot(Vector4 v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    // w counts as well: (0, 0, 0, 1) and (0, 0, 0, 3) are 2 apart although toVector3() maps both
    // to the origin.
    double distance(Vector4 v) const { return Vector4(v.x - x, v.y - y, v.z - z, v.w - w).length(); }
    constexpr Vector4 inverse() const { return {-x, -y, -z, -w}; }

    // Values already of unit length, or too short to give a direction, are returned as they are.
    Vector4 normalized() const {
        const double ls = lengthSquared();
        // The tests look at the squared length, which spares the square root in the common unit
        // case; the tolerance therefore applies to the square. For (0, 3, 0, 4) the square is 25,
        // so the vector is divided by 5 and becomes (0, 0.6, 0, 0.8).
        if (approxEqual(ls, 0) || approxEqual(ls, 1)) {
            return *this;
        }
        const double l = std::sqrt(ls);
        return {x / l, y / l, z / l, w / l};
    }

    // Blends w along with the rest, before any perspective divide. Halfway between (0, 0, 0, 1)
    // and (6, 0, 0, 3) is (3, 0, 0, 2), which divides to x = 1.5, whereas the midpoint of the
    // divided points is x = 1.
    constexpr Vector4 interpolated(Vector4 with, double by) const {
        return {x + (with.x - x) * by, y + (with.y - y) * by, z + (with.z - z) * by, w + (with.w - w) * by};
    }

    constexpr Float4 simd() const {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
    }

    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4 &operator+=(Vector4 v) { return *this = {x + v.x, y + v.y, z + v.z, w + v.w}; }
    constexpr Vector4 &operator-=(Vector4 v) { return *this = {x - v.x, y - v.y, z - v.z, w - v.w}; }
    constexpr Vector4 &operator*=(double s) { return *this = {x * s, y * s, z * s, w * s}; }
    constexpr Vector4 &operator/=(double s) { return *this = {x / s, y / s, z / s, w / s}; }

    friend constexpr bool operator==(const Vector4 &, const Vector4 &) = default;
};

constexpr Vector4 operator+(Vector4 a, Vector4 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vector4 operator-(Vector4 a, Vector4 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vector4 operator*(Vector4 a, Vector4 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
// Divides component by component, w included; a zero component in b gives an infinity or a
// non-number in that place.
constexpr Vector4 operator/(Vector4 a, Vector4 b) {
    return {a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w};
}
constexpr Vector4 operator*(Vector4 v, double s) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vector4 operator*(double s, Vector4 v) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vector4 operator/(Vector4 v, double s) {
    return {v.x / s, v.y / s, v.z / s, v.w / s};
}

// Each component must pass on its own, so homogeneous vectors that stand for the same point but
// differ in scale do not match.
constexpr bool approxEqual(Vector4 a, Vector4 b) {
    return approxEqual(a.x, b.x) && approxEqual(a.y, b.y) && approxEqual(a.z, b.z) && approxEqual(a.w, b.w);
}

} // namespace qz

template <>
struct std::hash<qz::Vector4> {
    std::size_t operator()(const qz::Vector4 &v) const noexcept {
        return qz::hashCombine(qz::hashCombine(qz::hashCombine(qz::hashCombine(0, v.x), v.y), v.z), v.w);
    }
};
