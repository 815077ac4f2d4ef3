/*
 * Gives the math tests two predicates for EXPECT_PRED_FORMAT2, one tolerant and one strict, that
 * print both operands with all their components when they fail. Both templates compare first and
 * build text only on failure, through the describe overload for the operand type, which hands its
 * fields to join.
 */
#pragma once

#include "Math/Color.h"
#include "Math/Matrix3.h"
#include "Math/Matrix4.h"
#include "Math/Quaternion.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Math/Vector4.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>

// Readable failure messages for the math types without teaching the library to print.
namespace qz::test {

inline std::string join(std::initializer_list<double> values) {
    std::ostringstream out;
    // 17 significant digits tell any two different doubles apart, so a failed exact comparison
    // does not print two equal-looking values.
    out.precision(17);
    out << '(';
    const char *separator = "";
    for (const double v : values) {
        out << separator << v;
        separator = ", ";
    }
    out << ')';
    return out.str();
}

inline std::string describe(const Vector2 &v) {
    return join({v.x, v.y});
}
inline std::string describe(const Vector3 &v) {
    return join({v.x, v.y, v.z});
}
inline std::string describe(const Vector4 &v) {
    return join({v.x, v.y, v.z, v.w});
}
inline std::string describe(const Quaternion &q) {
    return join({q.x, q.y, q.z, q.w});
}
inline std::string describe(const Color &c) {
    return join({c.r, c.g, c.b, c.a});
}
// Elements go out in field order, column by column, so the text reads as the transpose of the
// matrix on paper.
inline std::string describe(const Matrix3 &m) {
    return join({m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33});
}
inline std::string describe(const Matrix4 &m) {
    return join({m.m11, m.m12, m.m13, m.m14, m.m21, m.m22, m.m23, m.m24, m.m31, m.m32, m.m33, m.m34, m.m41,
                 m.m42, m.m43, m.m44});
}

// EXPECT_PRED_FORMAT2(test::approx, actual, expected): every component within the 1e-4 tolerance.
template <typename T>
testing::AssertionResult approx(const char *actualText, const char *expectedText, const T &actual,
                                const T &expected) {
    // Both operands must have the same type. The describe overloads have to stand above these
    // templates: argument-dependent lookup searches qz, where the types live, and not qz::test.
    if (approxEqual(actual, expected)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << actualText << " = " << describe(actual) << "\n  expected about "
                                       << expectedText << " = " << describe(expected);
}

// EXPECT_PRED_FORMAT2(test::exact, actual, expected): operator==.
template <typename T>
testing::AssertionResult exact(const char *actualText, const char *expectedText, const T &actual,
                               const T &expected) {
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << actualText << " = " << describe(actual) << "\n  expected exactly "
                                       << expectedText << " = " << describe(expected);
}

} // namespace qz::test
