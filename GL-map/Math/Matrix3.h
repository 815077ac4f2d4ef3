/*
 * A 3x3 double matrix that serves both as a linear map on Vector3 and as an affine map on 2D
 * points. Factories build the basic transforms, operator* chains them with the right-hand factor
 * applied first, and simd() narrows the result to floats. The inverse is built from the adjugate
 * and the determinant. Everything returns a new value, so no method changes the matrix it is
 * called on.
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

// A forward declaration is all that is possible here, since Matrix4.h includes this header.
struct Matrix4;

// Element mCR sits in column C, row R; fields are in column-major order. Vectors are columns: M * v.
struct Matrix3 {
    double m11 = 0, m12 = 0, m13 = 0;
    double m21 = 0, m22 = 0, m23 = 0;
    double m31 = 0, m32 = 0, m33 = 0;

    // Gives the all-zero matrix, not the identity.
    constexpr Matrix3() = default;
    constexpr Matrix3(double m11, double m12, double m13, double m21, double m22, double m23, double m31,
                      double m32, double m33)
        : m11(m11), m12(m12), m13(m13), m21(m21), m22(m22), m23(m23), m31(m31), m32(m32), m33(m33) {}
    // The upper-left 3x3 block.
    explicit Matrix3(const Matrix4 &m);

    // Too short an array is a caller error.
    static Matrix3 fromArray(std::span<const double> array) {
        if (array.size() < 9) {
            qzFatalError("Matrix3 needs an array of at least 9 values");
        }
        return {array[0], array[1], array[2], array[3], array[4], array[5], array[6], array[7], array[8]};
    }
    // Same order as fromArray reads, so the two round-trip.
    std::vector<double> toArray() const { return {m11, m12, m13, m21, m22, m23, m31, m32, m33}; }

    static constexpr Matrix3 identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }
    static constexpr Matrix3 fromScale(Vector2 s) { return {s.x, 0, 0, 0, s.y, 0, 0, 0, 1}; }
    // The offset sits in the third column, which the implicit 1 of a 2D point picks up.
    static constexpr Matrix3 fromTranslation(Vector2 t) { return {1, 0, 0, 0, 1, 0, t.x, t.y, 1}; }
    // The angle is in radians and turns x towards y: a quarter turn sends (1, 0) to (0, 1).
    static Matrix3 fromRotation(double angle) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        return {c, s, 0, -s, c, 0, 0, 0, 1};
    }

    // Classical adjugate: M * adjugate = determinant * I.
    constexpr Matrix3 adjugate() const {
        return {m22 * m33 - m23 * m32, m13 * m32 - m12 * m33, m12 * m23 - m13 * m22,
                m23 * m31 - m21 * m33, m11 * m33 - m13 * m31, m13 * m21 - m11 * m23,
                m21 * m32 - m22 * m31, m12 * m31 - m11 * m32, m11 * m22 - m12 * m21};
    }
    constexpr double determinant() const {
        const Matrix3 a = adjugate();
        // First column of this matrix times first row of the adjugate, which is the top-left entry
        // of adjugate * M.
        return m11 * a.m11 + m12 * a.m21 + m13 * a.m31;
    }
    // No singularity test: a singular matrix gives infinities or non-numbers.
    constexpr Matrix3 inverse() const;
    // Unary minus inverts and does not negate the elements: -fromScale({2, 4}) equals
    // fromScale({0.5, 0.25}).
    constexpr Matrix3 operator-() const { return inverse(); }
    constexpr Matrix3 transpose() const { return {m11, m21, m31, m12, m22, m32, m13, m23, m33}; }

    // Blends element by element without clamping by. A blend of two rotations is in general no
    // rotation: halfway between the identity and a half turn, m11 and m22 are both 0.
    constexpr Matrix3 interpolated(const Matrix3 &with, double by) const {
        return {m11 + (with.m11 - m11) * by, m12 + (with.m12 - m12) * by, m13 + (with.m13 - m13) * by,
                m21 + (with.m21 - m21) * by, m22 + (with.m22 - m22) * by, m23 + (with.m23 - m23) * by,
                m31 + (with.m31 - m31) * by, m32 + (with.m32 - m32) * by, m33 + (with.m33 - m33) * by};
    }

    constexpr Float3x3 simd() const {
        return {{{static_cast<float>(m11), static_cast<float>(m12), static_cast<float>(m13)},
                 {static_cast<float>(m21), static_cast<float>(m22), static_cast<float>(m23)},
                 {static_cast<float>(m31), static_cast<float>(m32), static_cast<float>(m33)}}};
    }

    // Exact comparison, so a matrix holding NaN is unequal even to itself; use approxEqual for
    // computed values.
    friend constexpr bool operator==(const Matrix3 &, const Matrix3 &) = default;
};

constexpr Matrix3 operator*(const Matrix3 &m, double s) {
    return {m.m11 * s, m.m12 * s, m.m13 * s, m.m21 * s, m.m22 * s,
            m.m23 * s, m.m31 * s, m.m32 * s, m.m33 * s};
}
constexpr Matrix3 operator*(double s, const Matrix3 &m) {
    return m * s;
}

// Defined after the struct because it needs the scalar product declared above.
constexpr Matrix3 Matrix3::inverse() const {
    return adjugate() * (1 / determinant());
}

// (a * b) * v == a * (b * v)
constexpr Matrix3 operator*(const Matrix3 &a, const Matrix3 &b) {
    // Each group of three is one result column, a applied to that column of b. Order matters:
    // fromTranslation(t) * fromScale(s) keeps t as the offset, while the reverse order scales t as
    // well.
    return {a.m11 * b.m11 + a.m21 * b.m12 + a.m31 * b.m13, a.m12 * b.m11 + a.m22 * b.m12 + a.m32 * b.m13,
            a.m13 * b.m11 + a.m23 * b.m12 + a.m33 * b.m13, a.m11 * b.m21 + a.m21 * b.m22 + a.m31 * b.m23,
            a.m12 * b.m21 + a.m22 * b.m22 + a.m32 * b.m23, a.m13 * b.m21 + a.m23 * b.m22 + a.m33 * b.m23,
            a.m11 * b.m31 + a.m21 * b.m32 + a.m31 * b.m33, a.m12 * b.m31 + a.m22 * b.m32 + a.m32 * b.m33,
            a.m13 * b.m31 + a.m23 * b.m32 + a.m33 * b.m33};
}

// Affine transform of a 2D point (implicit third component 1); both orders do the same.
constexpr Vector2 operator*(const Matrix3 &m, Vector2 v) {
    // The third row (m13, m23, m33) is not read and nothing is divided, so a projective matrix
    // loses its effect here.
    return {m.m11 * v.x + m.m21 * v.y + m.m31, m.m12 * v.x + m.m22 * v.y + m.m32};
}
constexpr Vector2 operator*(Vector2 v, const Matrix3 &m) {
    return m * v;
}

// M * v; both orders do the same.
constexpr Vector3 operator*(const Matrix3 &m, Vector3 v) {
    return {m.m11 * v.x + m.m21 * v.y + m.m31 * v.z, m.m12 * v.x + m.m22 * v.y + m.m32 * v.z,
            m.m13 * v.x + m.m23 * v.y + m.m33 * v.z};
}
// This is not a row-vector product. A chain therefore depends on grouping: v * a * b applies a
// first, but v * (a * b) applies b first.
constexpr Vector3 operator*(Vector3 v, const Matrix3 &m) {
    return m * v;
}

constexpr bool approxEqual(const Matrix3 &a, const Matrix3 &b) {
    return approxEqual(a.m11, b.m11) && approxEqual(a.m12, b.m12) && approxEqual(a.m13, b.m13) &&
           approxEqual(a.m21, b.m21) && approxEqual(a.m22, b.m22) && approxEqual(a.m23, b.m23) &&
           approxEqual(a.m31, b.m31) && approxEqual(a.m32, b.m32) && approxEqual(a.m33, b.m33);
}

} // namespace qz

template <>
struct std::hash<qz::Matrix3> {
    // Equal matrices must hash alike, so this has to cover the same fields as operator==. Matrices
    // that are merely approxEqual may hash differently.
    std::size_t operator()(const qz::Matrix3 &m) const noexcept {
        std::size_t h = 0;
        for (const double v : {m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33}) {
            h = qz::hashCombine(h, v);
        }
        return h;
    }
};
