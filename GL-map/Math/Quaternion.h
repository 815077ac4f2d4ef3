#pragma once

#include "Math/Constants.h"
#include "Math/Vector3.h"
#include "Math/Vector4.h"
#include "Support/Log.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <span>
#include <vector>

namespace qz {

struct Matrix4;

// Hamilton quaternion: (x, y, z) is the vector part, w the scalar part. p * q applies q first, then p.
struct Quaternion {
    double x = 0;
    double y = 0;
    double z = 0;
    double w = 0;

    constexpr Quaternion() = default;
    constexpr Quaternion(double x, double y, double z, double w) : x(x), y(y), z(z), w(w) {}
    constexpr Quaternion(Vector3 xyz, double w) : x(xyz.x), y(xyz.y), z(xyz.z), w(w) {}

    // Too short an array is a caller error.
    static Quaternion fromArray(std::span<const double> array) {
        if (array.size() < 4) {
            qzFatalError("Quaternion needs an array of at least 4 values");
        }
        return {array[0], array[1], array[2], array[3]};
    }
    std::vector<double> toArray() const { return {x, y, z, w}; }

    static constexpr Quaternion zero() { return {0, 0, 0, 0}; }
    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

    // The axis (xyz) is used as given, the angle is w.
    static Quaternion fromAxisAngle(Vector4 axisAngle) {
        const double s = std::sin(axisAngle.w / 2);
        return {axisAngle.x * s, axisAngle.y * s, axisAngle.z * s, std::cos(axisAngle.w / 2)};
    }
    static Quaternion fromPitchYawRoll(double pitch, double yaw, double roll);
    static Quaternion fromEuler(Vector3 euler);
    static Quaternion fromUnitVectors(Vector3 a, Vector3 b);
    // From the upper-left 3x3 block, which must be a pure rotation.
    static Quaternion fromRotationMatrix(const Matrix4 &m);
    // Shortest arc; opposite vectors give a half turn about an axis perpendicular to `from`.
    static Quaternion getRotation(Vector3 from, Vector3 to);

    constexpr Vector3 xyz() const { return {x, y, z}; }
    constexpr void setXyz(Vector3 v) {
        x = v.x;
        y = v.y;
        z = v.z;
    }

    constexpr double lengthSquared() const { return x * x + y * y + z * z + w * w; }
    double length() const { return std::sqrt(lengthSquared()); }
    constexpr double dot(Quaternion q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }

    // Values already of unit length, or too short to give a rotation, are returned as they are.
    Quaternion normalized() const {
        const double ls = lengthSquared();
        if (approxEqual(ls, 0) || approxEqual(ls, 1)) {
            return *this;
        }
        const double l = std::sqrt(ls);
        return {x / l, y / l, z / l, w / l};
    }

    // The inverse of a unit quaternion; no division by the squared length.
    constexpr Quaternion conjugate() const { return {-x, -y, -z, w}; }
    constexpr Quaternion inverse() const { return conjugate(); }
    constexpr Quaternion operator-() const { return conjugate(); }

    // Decomposition of q = qZ(roll) * qY(yaw) * qX(pitch).
    double pitch() const { return std::atan2(2 * (y * z + x * w), w * w - x * x - y * y + z * z); }
    // Rounding can push the sine just past ±1 near ±90°.
    double yaw() const { return std::asin(std::clamp(-2 * (x * z - y * w), -1.0, 1.0)); }
    double roll() const { return std::atan2(2 * (x * y + z * w), w * w + x * x - y * y - z * z); }
    // (pitch, yaw, roll)
    Vector3 toPitchYawRoll() const { return {pitch(), yaw(), roll()}; }

    // (axis, angle); no rotation gives the axis +Z with angle 0.
    Vector4 toAxisAngle() const;

    // Rotates v, assuming a unit quaternion.
    constexpr Vector3 rotate(Vector3 v) const {
        const Vector3 q{x, y, z};
        const Vector3 u = q.cross(v);
        return v + u * (2 * w) + q.cross(u) * 2;
    }

    constexpr Vector3 up() const { return rotate({0, 1, 0}); }
    constexpr Vector3 right() const { return rotate({1, 0, 0}); }
    constexpr Vector3 forward() const { return rotate({0, 0, -1}); }

    // Spherical interpolation along the shortest path from self (t = 0) to q (t = 1).
    Quaternion slerp(Quaternion q, double t) const;
    // Spherical interpolation from self towards with, without the shortest-path flip.
    Quaternion interpolated(Quaternion with, double by) const;

    constexpr Quaternion &operator+=(Quaternion q) { return *this = {x + q.x, y + q.y, z + q.z, w + q.w}; }
    constexpr Quaternion &operator-=(Quaternion q) { return *this = {x - q.x, y - q.y, z - q.z, w - q.w}; }
    constexpr Quaternion &operator*=(double s) { return *this = {x * s, y * s, z * s, w * s}; }
    constexpr Quaternion &operator/=(double s) { return *this = {x / s, y / s, z / s, w / s}; }

    friend constexpr bool operator==(const Quaternion &, const Quaternion &) = default;

private:
    // |a + b| of unit vectors below which they count as opposite: the shortest arc then misses the
    // exact target by about this angle (radians).
    static constexpr double OPPOSITE_TOLERANCE = 1e-8;

    static Vector3 perpendicular(Vector3 a);
};

constexpr Quaternion operator+(Quaternion a, Quaternion b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Quaternion operator-(Quaternion a, Quaternion b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Quaternion operator*(Quaternion q, double s) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}
constexpr Quaternion operator*(double s, Quaternion q) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}
constexpr Quaternion operator/(Quaternion q, double s) {
    return {q.x / s, q.y / s, q.z / s, q.w / s};
}

// Hamilton product.
constexpr Quaternion operator*(Quaternion p, Quaternion q) {
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
            p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

// Both orders rotate v by q.
constexpr Vector3 operator*(Quaternion q, Vector3 v) {
    return q.rotate(v);
}
constexpr Vector3 operator*(Vector3 v, Quaternion q) {
    return q.rotate(v);
}

constexpr bool approxEqual(Quaternion a, Quaternion b) {
    return approxEqual(a.x, b.x) && approxEqual(a.y, b.y) && approxEqual(a.z, b.z) && approxEqual(a.w, b.w);
}

inline Quaternion Quaternion::fromPitchYawRoll(double pitch, double yaw, double roll) {
    return fromAxisAngle({0, 1, 0, -yaw}) * fromAxisAngle({1, 0, 0, pitch}) * fromAxisAngle({0, 0, 1, -roll});
}

inline Quaternion Quaternion::fromEuler(Vector3 euler) {
    return fromAxisAngle({0, 1, 0, euler.x}) * fromAxisAngle({0, 0, 1, euler.y}) *
           fromAxisAngle({1, 0, 0, euler.z});
}

// An axis perpendicular to a: opposite vectors are a half turn apart about any of them.
inline Vector3 Quaternion::perpendicular(Vector3 a) {
    return std::abs(a.x) > std::abs(a.z) ? Vector3(-a.y, a.x, 0) : Vector3(0, -a.z, a.y);
}

inline Quaternion Quaternion::fromUnitVectors(Vector3 a, Vector3 b) {
    double r = a.dot(b) + 1;
    Vector3 v;
    if (r < 1e-6) {
        r = 0;
        v = perpendicular(a);
    } else {
        v = a.cross(b);
    }
    return Quaternion(v, r).normalized();
}

inline Quaternion Quaternion::getRotation(Vector3 from, Vector3 to) {
    const Vector3 a = from.normalized();
    const Vector3 b = to.normalized();
    // |a + b| is √(2(1 + a·b)) without the cancellation in 1 + a·b, which loses every digit for
    // nearly opposite vectors.
    const double l = (a + b).length();
    if (l < OPPOSITE_TOLERANCE)
        return {perpendicular(a).normalized(), 0};
    return {a.cross(b) / l, l / 2};
}

inline Vector4 Quaternion::toAxisAngle() const {
    const double l = xyz().length();
    if (std::abs(l) < APPROX_EQUAL_TOLERANCE || std::abs(l - 2 * std::numbers::pi) < APPROX_EQUAL_TOLERANCE) {
        return {0, 0, 1, 0};
    }
    return {xyz() / l, 2 * std::acos(std::clamp(w, -1.0, 1.0))};
}

inline Quaternion Quaternion::slerp(Quaternion q, double t) const {
    if (lengthSquared() == 0) {
        return q.lengthSquared() == 0 ? identity() : q;
    }
    double d = dot(q);
    if (q.lengthSquared() == 0 || d >= 1 || d <= -1) {
        return *this;
    }
    if (d < 0) {
        q = {-q.x, -q.y, -q.z, -q.w};
        d = -d;
    }
    double a = 1 - t;
    double b = t;
    if (d < 0.99) {
        const double theta = std::acos(d);
        const double sinTheta = std::sin(theta);
        a = std::sin((1 - t) * theta) / sinTheta;
        b = std::sin(t * theta) / sinTheta;
    }
    const Quaternion r = *this * a + q * b;
    if (!(r.lengthSquared() > 0)) {
        return identity();
    }
    return r.normalized();
}

inline Quaternion Quaternion::interpolated(Quaternion with, double by) const {
    const double c = std::clamp(with.dot(*this), -1.0, 1.0);
    if (std::abs(c - 1) < APPROX_EQUAL_TOLERANCE) {
        return (*this + (with - *this) * by).normalized();
    }
    const double theta = std::acos(c);
    const Quaternion o = (with - *this * c).normalized();
    return *this * std::cos(theta * by) + o * std::sin(theta * by);
}

} // namespace qz

template <>
struct std::hash<qz::Quaternion> {
    std::size_t operator()(const qz::Quaternion &q) const noexcept {
        return qz::hashCombine(qz::hashCombine(qz::hashCombine(qz::hashCombine(0, q.x), q.y), q.z), q.w);
    }
};
