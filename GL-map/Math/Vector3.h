/*
 * Gives the engine a three-component vector in double precision, with plain value semantics:
 * methods return new vectors, and just the setters and compound assignments change one in place.
 * Length, distance and normalisation all come down to lengthSquared(), and angleTo() joins cross()
 * and dot(). Values leave double precision in simd(), which narrows them to float. Equality is
 * exact and the hash follows it, while approxEqual() is the tolerant comparison.
 */
#pragma once

#include "Math/Constants.h"
#include "Math/SIMD.h"
#include "Math/Spherical.h"
#include "Math/Vector2.h"
#include "Support/Log.h"

#include <cmath>
#include <functional>
#include <span>
#include <vector>

namespace qz {

struct Vector3 {
    double x = 0;
    double y = 0;
    double z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(double x, double y, double z) : x(x), y(y), z(z) {}

    // Too short an array is a caller error.
    static Vector3 fromArray(std::span<const double> array) {
        // Values beyond the third are ignored, so a longer array can be passed as it is.
        if (array.size() < 3) {
            qzFatalError("Vector3 needs an array of at least 3 values");
        }
        return {array[0], array[1], array[2]};
    }
    std::vector<double> toArray() const { return {x, y, z}; }

    // phi is measured down from +y and theta turns around y, from +z towards +x. With radius 2,
    // phi = pi/2 and theta = 0 the result is (0, 0, 2), apart from rounding; phi = 0 gives (0, 2,
    // 0) whatever theta is.
    static Vector3 fromSpherical(const Spherical &s) {
        const double sinPhi = std::sin(s.phi);
        return {s.radius * sinPhi * std::sin(s.theta), s.radius * std::cos(s.phi),
                s.radius * sinPhi * std::cos(s.theta)};
    }

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 unitX() { return {1, 0, 0}; }
    static constexpr Vector3 unitY() { return {0, 1, 0}; }
    static constexpr Vector3 unitZ() { return {0, 0, 1}; }

    constexpr Vector2 xy() const { return {x, y}; }
    constexpr Vector2 xz() const { return {x, z}; }
    constexpr Vector2 yz() const { return {y, z}; }
    constexpr void setXy(Vector2 v) {
        x = v.x;
        y = v.y;
    }
    constexpr void setXz(Vector2 v) {
        x = v.x;
        // The second component of the pair goes to z here, matching what xz() returns.
        z = v.y;
    }
    constexpr void setYz(Vector2 v) {
        y = v.x;
        z = v.y;
    }

    constexpr double lengthSquared() const { return x * x + y * y + z * z; }
    double length() const { return std::sqrt(lengthSquared()); }
    constexpr double dot(Vector3 v) const { return x * v.x + y * v.y + z * v.z; }
    // Right-handed: unitX() crossed with unitY() gives unitZ(), and swapping the operands flips
    // the sign. Parallel vectors give zero.
    constexpr Vector3 cross(Vector3 v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    double distance(Vector3 v) const { return Vector3(v.x - x, v.y - y, v.z - z).length(); }
    // Both arguments carry the same factor, the product of the two lengths, so neither vector has
    // to be normalised. The result is unsigned, 0 to pi, and stays accurate near both ends, where
    // an arc cosine would lose digits.
    double angleTo(Vector3 v) const { return std::atan2(cross(v).length(), dot(v)); }
    constexpr Vector3 inverse() const { return {-x, -y, -z}; }

    // Unlike the other vectors this always divides: a zero vector gives non-numbers.
    Vector3 normalized() const {
        const double l = length();
        return {x / l, y / l, z / l};
    }

    // The factor is not clamped: 0 gives this vector, 1 gives the other, and values outside that
    // range extrapolate along the same line.
    constexpr Vector3 interpolated(Vector3 with, double by) const {
        return {x + (with.x - x) * by, y + (with.y - y) * by, z + (with.z - z) * by};
    }

    constexpr Float3 simd() const {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }

    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 &operator+=(Vector3 v) { return *this = {x + v.x, y + v.y, z + v.z}; }
    constexpr Vector3 &operator-=(Vector3 v) { return *this = {x - v.x, y - v.y, z - v.z}; }
    constexpr Vector3 &operator*=(double s) { return *this = {x * s, y * s, z * s}; }
    constexpr Vector3 &operator/=(double s) { return *this = {x / s, y / s, z / s}; }

    friend constexpr bool operator==(const Vector3 &, const Vector3 &) = default;
};

constexpr Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// Multiplies component by component, so (1, 2, 3) * (4, 5, 6) is (4, 10, 18); use dot() or cross()
// for the other products.
constexpr Vector3 operator*(Vector3 a, Vector3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
constexpr Vector3 operator/(Vector3 a, Vector3 b) {
    return {a.x / b.x, a.y / b.y, a.z / b.z};
}
constexpr Vector3 operator*(Vector3 v, double s) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3 operator*(double s, Vector3 v) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3 operator/(Vector3 v, double s) {
    return {v.x / s, v.y / s, v.z / s};
}

constexpr bool approxEqual(Vector3 a, Vector3 b) {
    return approxEqual(a.x, b.x) && approxEqual(a.y, b.y) && approxEqual(a.z, b.z);
}

} // namespace qz

template <>
struct std::hash<qz::Vector3> {
    std::size_t operator()(const qz::Vector3 &v) const noexcept {
        // Hashes the exact components, so vectors that are merely approxEqual() can get different
        // hashes.
        return qz::hashCombine(qz::hashCombine(qz::hashCombine(0, v.x), v.y), v.z);
    }
};
