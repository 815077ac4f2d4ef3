/*
 * A two-component double vector with value semantics: arithmetic returns new vectors, and only the
 * compound assignments and direct writes to x and y change one in place. Equality is exact and
 * matches the hash specialisation, while approxEqual applies a tolerance to each component. Angles
 * are in radians, and simd narrows to floats for the GPU records.
 */
#pragma once

#include "Math/Constants.h"
#include "Math/SIMD.h"
#include "Support/Log.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <vector>

namespace qz {

struct Vector2 {
    double x = 0;
    double y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(double x, double y) : x(x), y(y) {}

    // Too short an array is a caller error.
    static Vector2 fromArray(std::span<const double> array) {
        if (array.size() < 2) {
            qzFatalError("Vector2 needs an array of at least 2 values");
        }
        return {array[0], array[1]};
    }
    std::vector<double> toArray() const { return {x, y}; }

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 unitX() { return {1, 0}; }
    static constexpr Vector2 unitY() { return {0, 1}; }

    constexpr double lengthSquared() const { return x * x + y * y; }
    double length() const { return std::sqrt(lengthSquared()); }
    constexpr double dot(Vector2 v) const { return x * v.x + y * v.y; }
    // The z component of the 3D cross product: positive when v lies counter-clockwise from this
    // vector, zero when they are parallel.
    constexpr double cross(Vector2 v) const { return x * v.y - y * v.x; }
    double distance(Vector2 v) const { return Vector2(v.x - x, v.y - y).length(); }
    // Negates the vector, like unary minus; it is not a componentwise reciprocal.
    constexpr Vector2 inverse() const { return {-x, -y}; }

    // Values already of unit length, or too short to give a direction, are returned as they are.
    Vector2 normalized() const {
        // Testing the squared length avoids the square root for vectors that are returned
        // unchanged.
        const double ls = lengthSquared();
        if (approxEqual(ls, 0) || approxEqual(ls, 1)) {
            return *this;
        }
        const double l = std::sqrt(ls);
        return {x / l, y / l};
    }

    Vector2 rotated(double by) const {
        const double c = std::cos(by);
        const double s = std::sin(by);
        // Counter-clockwise with y up: (1, 0) rotated by π/2 gives (0, 1), up to rounding.
        return {x * c - y * s, x * s + y * c};
    }
    Vector2 rotated(double by, Vector2 around) const {
        // The pivot is moved to the origin, the offset rotated, and the pivot added back.
        const Vector2 r = Vector2(x - around.x, y - around.y).rotated(by);
        return {r.x + around.x, r.y + around.y};
    }

    // Signed angle from self to with, positive counter-clockwise.
    double angle(Vector2 with) const {
        if (x == with.x && y == with.y) {
            return 0;
        }
        const Vector2 a = normalized();
        const Vector2 b = with.normalized();
        // Sine and cosine together keep the sign that acos alone would lose: from (1, 0) to (0, 1)
        // the cross is 1 and the dot 0, giving π/2, and swapping the two gives -π/2.
        return std::atan2(a.cross(b), std::clamp(a.dot(b), -1.0, 1.0));
    }

    // by isn't clamped, so values outside 0 to 1 extrapolate. From (0, 0) to (10, 20), 0.25 gives
    // (2.5, 5).
    constexpr Vector2 interpolated(Vector2 with, double by) const {
        return {x + (with.x - x) * by, y + (with.y - y) * by};
    }

    // Floats keep only about seven significant digits, so subtract large offsets in double before
    // calling this.
    constexpr Float2 simd() const { return {static_cast<float>(x), static_cast<float>(y)}; }

    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 &operator+=(Vector2 v) { return *this = {x + v.x, y + v.y}; }
    constexpr Vector2 &operator-=(Vector2 v) { return *this = {x - v.x, y - v.y}; }
    constexpr Vector2 &operator*=(double s) { return *this = {x * s, y * s}; }
    constexpr Vector2 &operator/=(double s) { return *this = {x / s, y / s}; }

    friend constexpr bool operator==(const Vector2 &, const Vector2 &) = default;
};

constexpr Vector2 operator+(Vector2 a, Vector2 b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vector2 operator-(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}
// Multiplies component by component; use dot for the scalar product.
constexpr Vector2 operator*(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}
// Components divide separately, and a zero divisor at run time yields infinity or NaN under IEEE
// arithmetic.
constexpr Vector2 operator/(Vector2 a, Vector2 b) {
    return {a.x / b.x, a.y / b.y};
}
constexpr Vector2 operator*(Vector2 v, double s) {
    return {v.x * s, v.y * s};
}
constexpr Vector2 operator*(double s, Vector2 v) {
    return {v.x * s, v.y * s};
}
constexpr Vector2 operator/(Vector2 v, double s) {
    return {v.x / s, v.y / s};
}

// Tolerant equality isn't transitive, so it can't replace operator== for hashed keys.
constexpr bool approxEqual(Vector2 a, Vector2 b) {
    return approxEqual(a.x, b.x) && approxEqual(a.y, b.y);
}

} // namespace qz

template <>
struct std::hash<qz::Vector2> {
    // Folds in x before y, starting from seed 0.
    std::size_t operator()(const qz::Vector2 &v) const noexcept {
        return qz::hashCombine(qz::hashCombine(0, v.x), v.y);
    }
};
