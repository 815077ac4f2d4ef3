/*
 * A 4x4 double matrix for 3D transforms, from model placement through camera and projection to
 * viewport. Factories produce the single steps, and operator* joins them so that the rightmost
 * factor acts first, as in projection * view * model. Products with Vector3 treat it as a position
 * and drop the resulting w, while products with Vector4 keep w for the perspective division. Work
 * stays in double until simd() narrows the finished matrix to floats.
 */
#pragma once

#include "Math/Constants.h"
#include "Math/Matrix3.h"
#include "Math/Quaternion.h"
#include "Math/Rect.h"
#include "Math/SIMD.h"
#include "Math/Vector3.h"
#include "Math/Vector4.h"
#include "Support/Log.h"

#include <cmath>
#include <functional>
#include <span>
#include <vector>

namespace qz {

// Element mCR sits in column C, row R; fields are in column-major order, so the columns are those of the
// GPU matrix. Vectors are columns: M * v, and the translation lives in m41, m42, m43.
struct Matrix4 {
    double m11 = 0, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 0, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 0, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 0;

    // Gives the all-zero matrix, not the identity. Several factories start from it and set only
    // the non-zero entries, so they depend on these zeros.
    constexpr Matrix4() = default;
    constexpr Matrix4(double m11, double m12, double m13, double m14, double m21, double m22, double m23,
                      double m24, double m31, double m32, double m33, double m34, double m41, double m42,
                      double m43, double m44)
        : m11(m11), m12(m12), m13(m13), m14(m14), m21(m21), m22(m22), m23(m23), m24(m24), m31(m31), m32(m32),
          m33(m33), m34(m34), m41(m41), m42(m42), m43(m43), m44(m44) {}

    // Too short an array is a caller error.
    static Matrix4 fromArray(std::span<const double> array) {
        // Values past the sixteenth are ignored.
        if (array.size() < 16) {
            qzFatalError("Matrix4 needs an array of at least 16 values");
        }
        return {array[0], array[1], array[2],  array[3],  array[4],  array[5],  array[6],  array[7],
                array[8], array[9], array[10], array[11], array[12], array[13], array[14], array[15]};
    }
    // Column by column, as fromArray reads them, so the two round-trip.
    std::vector<double> toArray() const {
        return {m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44};
    }

    static constexpr Matrix4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
    static constexpr Matrix4 fromScale(Vector3 s) {
        return {s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, s.z, 0, 0, 0, 0, 1};
    }
    static constexpr Matrix4 fromTranslation(Vector3 t) {
        return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1};
    }
    // Expects a unit quaternion, as the diagonal terms 1 - 2 * (...) hold only for length 1;
    // another length brings in scaling or skew. With z = w = √½, a quarter turn about z, m11 = 0,
    // m12 = 1, m21 = -1 and m22 = 0, so (1, 0, 0) goes to (0, 1, 0).
    static constexpr Matrix4 fromQuaternion(Quaternion q) {
        const double x = q.x, y = q.y, z = q.z, w = q.w;
        Matrix4 m;
        m.m11 = 1 - 2 * (y * y + z * z);
        m.m12 = 2 * (x * y + z * w);
        m.m13 = 2 * (x * z - y * w);
        m.m21 = 2 * (x * y - z * w);
        m.m22 = 1 - 2 * (x * x + z * z);
        m.m23 = 2 * (y * z + x * w);
        m.m31 = 2 * (x * z + y * w);
        m.m32 = 2 * (y * z - x * w);
        m.m33 = 1 - 2 * (x * x + y * y);
        m.m44 = 1;
        return m;
    }
    // The axis (xyz) is used as given, the angle is w.
    static Matrix4 fromRotation(Vector4 axisAngle) {
        return fromQuaternion(Quaternion::fromAxisAngle(axisAngle));
    }
    // The basis (up x direction, direction x that, direction) goes into the rows; direction is not
    // normalised.
    static Matrix4 fromDirection(Vector3 direction, Vector3 up) {
        // up must not be parallel to direction, or the cross product is zero and no sideways axis
        // exists.
        const Vector3 e = up.cross(direction).normalized();
        const Vector3 v = direction.cross(e).normalized();
        Matrix4 m;
        // With the basis in the rows, the matrix turns direction onto the z axis; the transpose
        // turns the z axis onto direction.
        m.m11 = e.x;
        m.m21 = e.y;
        m.m31 = e.z;
        m.m12 = v.x;
        m.m22 = v.y;
        m.m32 = v.z;
        // Used at its given length, so direction itself maps to a z of its squared length: (0, 0,
        // 2) gives 4, a unit vector gives 1.
        m.m13 = direction.x;
        m.m23 = direction.y;
        m.m33 = direction.z;
        m.m44 = 1;
        return m;
    }
    // View matrix of a camera at eye looking at at.
    static Matrix4 lookAt(Vector3 eye, Vector3 at, Vector3 up) {
        // Points from the target back to the eye, so the camera looks along its own negative z.
        // eye and at must differ, and up must not be parallel to the line between them.
        const Vector3 z = (eye - at).normalized();
        const Vector3 x = up.cross(z).normalized();
        // Needs no normalising, since z and x are already perpendicular unit vectors.
        const Vector3 y = z.cross(x);
        Matrix4 m;
        m.m11 = x.x;
        m.m21 = x.y;
        m.m31 = x.z;
        m.m12 = y.x;
        m.m22 = y.y;
        m.m32 = y.z;
        m.m13 = z.x;
        m.m23 = z.y;
        m.m33 = z.z;
        // The offset is the eye expressed in the camera basis and negated, which moves the eye to
        // the origin. For an eye at (0, 0, 5) looking at the origin with up (0, 1, 0), m43 is -5,
        // so the target lands at z = -5, in front of the camera.
        m.m41 = -x.dot(eye);
        m.m42 = -y.dot(eye);
        m.m43 = -z.dot(eye);
        m.m44 = 1;
        return m;
    }
    // Maps -1...1 on each axis onto the rectangle and onto near...far. With origin x 10 and width
    // 100, m11 = 50 and m41 = 60, so -1 goes to 10 and 1 to 110. y is not flipped: -1 lands on
    // origin.y. Depth input is taken as -1...1, the range that perspective produces.
    static constexpr Matrix4 fromViewport(const Rect &rect, double near, double far) {
        Matrix4 m;
        m.m11 = rect.size.x / 2;
        m.m22 = rect.size.y / 2;
        m.m33 = (far - near) / 2;
        m.m41 = rect.size.x / 2 + rect.origin.x;
        m.m42 = rect.size.y / 2 + rect.origin.y;
        m.m43 = (far - near) / 2 + near;
        m.m44 = 1;
        return m;
    }
    // Right-handed projection onto clip depth -1...1.
    static Matrix4 perspective(double fovy, double aspect, double near, double far) {
        // Half the height of the view at distance 1; fovy is the full vertical angle in radians.
        const double t = std::tan(fovy / 2);
        Matrix4 m;
        m.m11 = 1 / t / aspect;
        m.m22 = 1 / t;
        // near and far are positive distances along negative z and must differ. With near 1 and
        // far 3, m33 = -2 and m43 = -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
        m.m33 = -(near + far) / (far - near);
        // Makes the clip w equal to -z, the distance ahead of the camera, so dividing by w shrinks
        // far objects. m44 has to stay 0 for this.
        m.m34 = -1;
        m.m43 = -2 * far * near / (far - near);
        return m;
    }
    static Matrix4 perspectiveFovXFovY(double fovx, double fovy, double near, double far) {
        return perspective(fovy, fovx / fovy, near, far);
    }
    static Matrix4 perspectiveFovXAspect(double fovx, double aspect, double near, double far) {
        return perspective(fovx / aspect, aspect, near, far);
    }
    // Projection onto clip depth 0...1.
    static constexpr Matrix4 orthographic(double top, double right, double bottom, double left, double near,
                                          double far) {
        // The edges come in the order top, right, bottom, left; all are plain doubles, so the
        // compiler cannot catch a swap. Opposite edges must differ, as their difference is a
        // divisor.
        Matrix4 m;
        m.m11 = 2 / (right - left);
        m.m22 = 2 / (top - bottom);
        m.m33 = 1 / (far - near);
        // Shifts the middle of the box to 0. With left 0 and right 4, m11 = 0.5 and m41 = -1, so x
        // = 0 goes to -1 and x = 4 to 1.
        m.m41 = (right + left) / (left - right);
        m.m42 = (top + bottom) / (bottom - top);
        m.m43 = near / (far - near);
        m.m44 = 1;
        return m;
    }

    // The upper-left 3x3 block.
    constexpr Matrix3 rotation() const { return {m11, m12, m13, m21, m22, m23, m31, m32, m33}; }

    // Classical adjugate: M * adjugate = determinant * I.
    constexpr Matrix4 adjugate() const {
        // The s terms are the 2x2 determinants taken from columns 1 and 2, the c terms those from
        // columns 3 and 4. Equal indices use the same pair of rows: s0 and c0 rows 1 and 2, s5 and
        // c5 rows 3 and 4.
        const double s0 = m11 * m22 - m21 * m12;
        const double s1 = m11 * m23 - m21 * m13;
        const double s2 = m11 * m24 - m21 * m14;
        const double s3 = m12 * m23 - m22 * m13;
        const double s4 = m12 * m24 - m22 * m14;
        const double s5 = m13 * m24 - m23 * m14;
        const double c5 = m33 * m44 - m43 * m34;
        const double c4 = m32 * m44 - m42 * m34;
        const double c3 = m32 * m43 - m42 * m33;
        const double c2 = m31 * m44 - m41 * m34;
        const double c1 = m31 * m43 - m41 * m33;
        const double c0 = m31 * m42 - m41 * m32;
        // Each entry is a signed 3x3 determinant, expanded over three of the shared 2x2 ones. The
        // signs alternate like a chessboard, and the entries are already transposed, so their
        // order must not be changed to match the fields.
        return {
            m22 * c5 - m23 * c4 + m24 * c3,  -m12 * c5 + m13 * c4 - m14 * c3, m42 * s5 - m43 * s4 + m44 * s3,
            -m32 * s5 + m33 * s4 - m34 * s3, -m21 * c5 + m23 * c2 - m24 * c1, m11 * c5 - m13 * c2 + m14 * c1,
            -m41 * s5 + m43 * s2 - m44 * s1, m31 * s5 - m33 * s2 + m34 * s1,  m21 * c4 - m22 * c2 + m24 * c0,
            -m11 * c4 + m12 * c2 - m14 * c0, m41 * s4 - m42 * s2 + m44 * s0,  -m31 * s4 + m32 * s2 - m34 * s0,
            -m21 * c3 + m22 * c1 - m23 * c0, m11 * c3 - m12 * c1 + m13 * c0,  -m41 * s3 + m42 * s1 - m43 * s0,
            m31 * s3 - m32 * s1 + m33 * s0};
    }
    constexpr double determinant() const {
        // Works out the full adjugate for one row of it, so inverse() computes the adjugate twice.
        // Keep the determinant when it is needed repeatedly.
        const Matrix4 a = adjugate();
        return m11 * a.m11 + m12 * a.m21 + m13 * a.m31 + m14 * a.m41;
    }
    // No singularity test: a singular matrix gives infinities or non-numbers.
    constexpr Matrix4 inverse() const;
    // Unary minus inverts and does not negate the elements.
    constexpr Matrix4 operator-() const { return inverse(); }
    // For a pure rotation this equals the inverse and costs no arithmetic.
    constexpr Matrix4 transpose() const {
        return {m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44};
    }

    // M * S: columns 1 to 3 scaled by s.
    constexpr Matrix4 scale(Vector3 s) const {
        // The scaling acts before the existing transform and leaves its translation alone:
        // fromTranslation(t).scale(s) sends v to s * v + t, component by component.
        return {m11 * s.x, m12 * s.x, m13 * s.x, m14 * s.x, m21 * s.y, m22 * s.y, m23 * s.y, m24 * s.y,
                m31 * s.z, m32 * s.z, m33 * s.z, m34 * s.z, m41,       m42,       m43,       m44};
    }

    // Floats near 5,000,000 are 0.5 apart, so large translations lose detail here. Multiply
    // matrices in double first, so that large offsets can cancel before narrowing.
    constexpr Float4x4 simd() const {
        return {{{static_cast<float>(m11), static_cast<float>(m12), static_cast<float>(m13),
                  static_cast<float>(m14)},
                 {static_cast<float>(m21), static_cast<float>(m22), static_cast<float>(m23),
                  static_cast<float>(m24)},
                 {static_cast<float>(m31), static_cast<float>(m32), static_cast<float>(m33),
                  static_cast<float>(m34)},
                 {static_cast<float>(m41), static_cast<float>(m42), static_cast<float>(m43),
                  static_cast<float>(m44)}}};
    }

    // Exact comparison, so a matrix holding NaN is unequal even to itself.
    friend constexpr bool operator==(const Matrix4 &, const Matrix4 &) = default;
};

// Scales all sixteen elements, m44 included. A Vector4 product followed by division by w gives the
// same point as before, but the Vector3 product, which skips that division, is scaled by s.
constexpr Matrix4 operator*(const Matrix4 &m, double s) {
    return {m.m11 * s, m.m12 * s, m.m13 * s, m.m14 * s, m.m21 * s, m.m22 * s, m.m23 * s, m.m24 * s,
            m.m31 * s, m.m32 * s, m.m33 * s, m.m34 * s, m.m41 * s, m.m42 * s, m.m43 * s, m.m44 * s};
}
constexpr Matrix4 operator*(double s, const Matrix4 &m) {
    return m * s;
}

constexpr Matrix4 Matrix4::inverse() const {
    return adjugate() * (1 / determinant());
}

// (a * b) * v == a * (b * v)
constexpr Matrix4 operator*(const Matrix4 &a, const Matrix4 &b) {
    // Each group of four is one result column: a applied to that column of b. Swapping the factors
    // changes the result, as fromTranslation(t) * fromScale(s) keeps t while the reverse order
    // scales it.
    return {a.m11 * b.m11 + a.m21 * b.m12 + a.m31 * b.m13 + a.m41 * b.m14,
            a.m12 * b.m11 + a.m22 * b.m12 + a.m32 * b.m13 + a.m42 * b.m14,
            a.m13 * b.m11 + a.m23 * b.m12 + a.m33 * b.m13 + a.m43 * b.m14,
            a.m14 * b.m11 + a.m24 * b.m12 + a.m34 * b.m13 + a.m44 * b.m14,
            a.m11 * b.m21 + a.m21 * b.m22 + a.m31 * b.m23 + a.m41 * b.m24,
            a.m12 * b.m21 + a.m22 * b.m22 + a.m32 * b.m23 + a.m42 * b.m24,
            a.m13 * b.m21 + a.m23 * b.m22 + a.m33 * b.m23 + a.m43 * b.m24,
            a.m14 * b.m21 + a.m24 * b.m22 + a.m34 * b.m23 + a.m44 * b.m24,
            a.m11 * b.m31 + a.m21 * b.m32 + a.m31 * b.m33 + a.m41 * b.m34,
            a.m12 * b.m31 + a.m22 * b.m32 + a.m32 * b.m33 + a.m42 * b.m34,
            a.m13 * b.m31 + a.m23 * b.m32 + a.m33 * b.m33 + a.m43 * b.m34,
            a.m14 * b.m31 + a.m24 * b.m32 + a.m34 * b.m33 + a.m44 * b.m34,
            a.m11 * b.m41 + a.m21 * b.m42 + a.m31 * b.m43 + a.m41 * b.m44,
            a.m12 * b.m41 + a.m22 * b.m42 + a.m32 * b.m43 + a.m42 * b.m44,
            a.m13 * b.m41 + a.m23 * b.m42 + a.m33 * b.m43 + a.m43 * b.m44,
            a.m14 * b.m41 + a.m24 * b.m42 + a.m34 * b.m43 + a.m44 * b.m44};
}

// M * (x, y, z, 1) without the division by w; both orders do the same.
constexpr Vector3 operator*(const Matrix4 &m, Vector3 v) {
    // The bottom row (m14 to m44) is not read, so projections need the Vector4 product. The
    // translation is always added; for a direction use rotation() or a Vector4 with w = 0.
    return {m.m11 * v.x + m.m21 * v.y + m.m31 * v.z + m.m41, m.m12 * v.x + m.m22 * v.y + m.m32 * v.z + m.m42,
            m.m13 * v.x + m.m23 * v.y + m.m33 * v.z + m.m43};
}
// Not a row-vector product: v * a * b applies a first, whereas v * (a * b) applies b first.
constexpr Vector3 operator*(Vector3 v, const Matrix4 &m) {
    return m * v;
}

// M * v; both orders do the same.
constexpr Vector4 operator*(const Matrix4 &m, Vector4 v) {
    // With w = 0 the translation column drops out; with w = 1 it is added in full. The caller does
    // any division by the resulting w.
    return {m.m11 * v.x + m.m21 * v.y + m.m31 * v.z + m.m41 * v.w,
            m.m12 * v.x + m.m22 * v.y + m.m32 * v.z + m.m42 * v.w,
            m.m13 * v.x + m.m23 * v.y + m.m33 * v.z + m.m43 * v.w,
            m.m14 * v.x + m.m24 * v.y + m.m34 * v.z + m.m44 * v.w};
}
constexpr Vector4 operator*(Vector4 v, const Matrix4 &m) {
    return m * v;
}

// Element by element, so one differing element is enough to fail.
constexpr bool approxEqual(const Matrix4 &a, const Matrix4 &b) {
    return approxEqual(a.m11, b.m11) && approxEqual(a.m12, b.m12) && approxEqual(a.m13, b.m13) &&
           approxEqual(a.m14, b.m14) && approxEqual(a.m21, b.m21) && approxEqual(a.m22, b.m22) &&
           approxEqual(a.m23, b.m23) && approxEqual(a.m24, b.m24) && approxEqual(a.m31, b.m31) &&
           approxEqual(a.m32, b.m32) && approxEqual(a.m33, b.m33) && approxEqual(a.m34, b.m34) &&
           approxEqual(a.m41, b.m41) && approxEqual(a.m42, b.m42) && approxEqual(a.m43, b.m43) &&
           approxEqual(a.m44, b.m44);
}

} // namespace qz

template <>
struct std::hash<qz::Matrix4> {
    // Has to cover the same fields as operator==, since equal matrices must hash alike. Near-equal
    // ones may not, so approxEqual cannot stand in for equality in hashed containers.
    std::size_t operator()(const qz::Matrix4 &m) const noexcept {
        std::size_t h = 0;
        for (const double v : {m.m11, m.m12, m.m13, m.m14, m.m21, m.m22, m.m23, m.m24, m.m31, m.m32, m.m33,
                               m.m34, m.m41, m.m42, m.m43, m.m44}) {
            h = qz::hashCombine(h, v);
        }
        return h;
    }
};
