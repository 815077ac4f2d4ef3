/*
 * Pins the arithmetic and conventions of the vector types, spherical coordinates and rectangles.
 * Results are compared exactly where the numbers have exact binary forms and approximately where
 * roots or trigonometry enter. Several tests fix differences that are easy to miss, such as
 * Vector3 normalising without the guard that Vector2 and Vector4 have. Others tie operations
 * together: equality with hashing, and conversion to spherical form with conversion back.
 */
#include "Math/Rect.h"
#include "Math/Spherical.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Math/Vector4.h"
#include "MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <unordered_set>
#include <vector>

namespace qz {
namespace {

constexpr double PI = std::numbers::pi;

TEST(ApproxEqualTest, ToleranceIsStrictPerComponent) {
    EXPECT_TRUE(approxEqual(1.0, 1.0 + 0.99e-4));
    // A difference of exactly 1e-4 already counts as unequal, in either direction.
    EXPECT_FALSE(approxEqual(0.0, 1e-4));
    EXPECT_FALSE(approxEqual(0.0, -1e-4));
    EXPECT_TRUE(approxEqual(Vector3(1, 2, 3), Vector3(1, 2, 3.00005)));
    // One component out of tolerance is enough to fail, however well the others match.
    EXPECT_FALSE(approxEqual(Vector3(1, 2, 3), Vector3(1, 2.001, 3)));
    EXPECT_FALSE(approxEqual(Vector4(1, 2, 3, 4), Vector4(1, 2, 3, 4.001)));
    EXPECT_FALSE(approxEqual(Vector2(1, 2), Vector2(1.001, 2)));
}

// The result is positive when the turn from the first vector to the second is counter-clockwise.
// Opposite vectors give +PI, and two zero vectors give 0 rather than NaN.
TEST(Vector2Test, AngleWithIsSignedCounterClockwise) {
    struct Case {
        Vector2 from, to;
        double expected;
    };
    const Case cases[] = {
        {{1, 0}, {0, 1}, PI / 2}, {{0, 1}, {1, 0}, -PI / 2}, {{3, 4}, {3, 4}, 0},
        {{0, 0}, {0, 0}, 0},      {{2, 0}, {0, 5}, PI / 2}, // unnormalised inputs
        {{1, 0}, {-1, 0}, PI},    {{1, 0}, {1, 1}, PI / 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(test::describe(c.from) + " -> " + test::describe(c.to));
        EXPECT_NEAR(c.from.angle(c.to), c.expected, 1e-12);
    }
}

TEST(Vector2Test, RotationAndCross) {
    EXPECT_PRED_FORMAT2(test::approx, Vector2(1, 0).rotated(PI / 2), Vector2(0, 1));
    // With a pivot, the offset is what turns: (2, 1) - (1, 1) = (1, 0) becomes (-1, 0), and adding
    // the pivot back gives (0, 1).
    EXPECT_PRED_FORMAT2(test::approx, Vector2(2, 1).rotated(PI, Vector2(1, 1)), Vector2(0, 1));
    EXPECT_EQ(Vector2(1, 0).cross(Vector2(0, 1)), 1);
    EXPECT_EQ(Vector2(0, 1).cross(Vector2(1, 0)), -1);
}

TEST(VectorTest, GuardedNormalisationLeavesNearZeroAndNearUnitValues) {
    // Vector2, Vector4 (and Quaternion) skip the division near squared length 0 or 1; Vector3 never does.
    EXPECT_PRED_FORMAT2(test::exact, Vector2(0.00001, 0).normalized(), Vector2(0.00001, 0));
    // The guard looks at the squared length: 0.99999 squared is 0.99998, close enough to 1 to be
    // left alone. Callers may therefore get back a vector that isn't exactly of unit length.
    EXPECT_PRED_FORMAT2(test::exact, Vector2(0.99999, 0).normalized(), Vector2(0.99999, 0));
    EXPECT_PRED_FORMAT2(test::approx, Vector2(3, 4).normalized(), Vector2(0.6, 0.8));
    EXPECT_PRED_FORMAT2(test::exact, Vector4(0.99999, 0, 0, 0).normalized(), Vector4(0.99999, 0, 0, 0));
    // 0.005 squared is 0.000025, which counts as zero, so even a length this far above rounding
    // noise stays as it is.
    EXPECT_PRED_FORMAT2(test::exact, Vector4(0, 0, 0, 0.005).normalized(), Vector4(0, 0, 0, 0.005));
    EXPECT_PRED_FORMAT2(test::approx, Vector4(0, 2, 0, 0).normalized(), Vector4(0, 1, 0, 0));
    // Just outside the band the division happens.
    EXPECT_DOUBLE_EQ(Vector2(0.999, 0).normalized().x, 1);

    // Vector3 divides whatever the length, so a tiny vector still yields a full direction.
    EXPECT_PRED_FORMAT2(test::exact, Vector3(0.00001, 0, 0).normalized(), Vector3(1, 0, 0));
    EXPECT_DOUBLE_EQ(Vector3(0.99999, 0, 0).normalized().x, 1);
    // With no guard the zero vector becomes 0 / 0, so callers have to rule it out before they
    // normalise.
    EXPECT_TRUE(std::isnan(Vector3::zero().normalized().x));
}

TEST(VectorTest, ArithmeticFamily) {
    const Vector3 a(1, 2, 3);
    const Vector3 b(4, -5, 6);
    EXPECT_PRED_FORMAT2(test::exact, a + b, Vector3(5, -3, 9));
    EXPECT_PRED_FORMAT2(test::exact, a - b, Vector3(-3, 7, -3));
    EXPECT_PRED_FORMAT2(test::exact, a * b, Vector3(4, -10, 18));
    EXPECT_PRED_FORMAT2(test::exact, b / a, Vector3(4, -2.5, 2));
    EXPECT_PRED_FORMAT2(test::exact, a * 2.0, Vector3(2, 4, 6));
    EXPECT_PRED_FORMAT2(test::exact, a / 2.0, Vector3(0.5, 1, 1.5));
    // On a vector, inverse() means negation, not the reciprocal of each component.
    EXPECT_PRED_FORMAT2(test::exact, -a, a.inverse());
    EXPECT_EQ(a.dot(b), 12);
    EXPECT_EQ(Vector3(3, 0, 4).length(), 5);
    EXPECT_EQ(Vector3(1, 1, 1).distance(Vector3(3, 1, 1)), 2);
    EXPECT_PRED_FORMAT2(test::exact, a.interpolated(b, 0.5), Vector3(2.5, -1.5, 4.5));
    // The factor runs from the receiver at 0 to the argument at 1: the first component is 1 + (3 -
    // 1) * 0.25 = 1.5.
    EXPECT_PRED_FORMAT2(test::exact, Vector4(1, 2, 3, 4).interpolated(Vector4(3, 2, 1, 0), 0.25),
                        Vector4(1.5, 2, 2.5, 3));
    EXPECT_EQ(Vector4(1, 2, 3, 4).dot(Vector4(1, 1, 1, 1)), 10);
}

TEST(Vector3Test, CrossIsRightHandedAndAngleToIsUnsigned) {
    EXPECT_PRED_FORMAT2(test::exact, Vector3::unitX().cross(Vector3::unitY()), Vector3::unitZ());
    EXPECT_PRED_FORMAT2(test::exact, Vector3::unitY().cross(Vector3::unitZ()), Vector3::unitX());
    EXPECT_PRED_FORMAT2(test::exact, Vector3::unitZ().cross(Vector3::unitX()), Vector3::unitY());
    // Swapping the two vectors gives the same angle, unlike Vector2's signed angle, and the length
    // of 3 has no effect.
    EXPECT_NEAR(Vector3(1, 0, 0).angleTo(Vector3(0, 0, -3)), PI / 2, 1e-12);
    EXPECT_NEAR(Vector3(0, 0, -3).angleTo(Vector3(1, 0, 0)), PI / 2, 1e-12);
    EXPECT_NEAR(Vector3(1, 1, 0).angleTo(Vector3(-1, -1, 0)), PI, 1e-12);
}

TEST(Vector4Test, ToVector3DividesByWUnlessNearZero) {
    // A w this close to zero leaves x, y and z undivided, which avoids blowing them up by 100000.
    EXPECT_PRED_FORMAT2(test::exact, Vector4(2, 4, 6, 0.00001).toVector3(), Vector3(2, 4, 6));
    EXPECT_PRED_FORMAT2(test::exact, Vector4(2, 4, 6, 2).toVector3(), Vector3(1, 2, 3));
    // The check is on the size of w, not its sign: -0.5 still divides, so 2 becomes -4.
    EXPECT_PRED_FORMAT2(test::exact, Vector4(2, 4, 6, -0.5).toVector3(), Vector3(-4, -8, -12));
}

TEST(VectorTest, SwizzlesReadAndWriteTheRightComponents) {
    Vector3 v(1, 2, 3);
    EXPECT_PRED_FORMAT2(test::exact, v.xz(), Vector2(1, 3));
    EXPECT_PRED_FORMAT2(test::exact, v.yz(), Vector2(2, 3));
    // A pair setter writes its two named components in order and keeps the rest, so y stays 2
    // here.
    v.setXz({7, 9});
    EXPECT_PRED_FORMAT2(test::exact, v, Vector3(7, 2, 9));
    v.setYz({5, 6});
    EXPECT_PRED_FORMAT2(test::exact, v, Vector3(7, 5, 6));

    Vector4 w(1, 2, 3, 4);
    EXPECT_PRED_FORMAT2(test::exact, w.zw(), Vector2(3, 4));
    w.setXyz({7, 8, 9});
    EXPECT_PRED_FORMAT2(test::exact, w, Vector4(7, 8, 9, 4));
    w.setZw({0, 1});
    EXPECT_PRED_FORMAT2(test::exact, w, Vector4(7, 8, 0, 1));
    w.setXz({5, 6});
    EXPECT_PRED_FORMAT2(test::exact, w, Vector4(5, 8, 6, 1));
}

TEST(VectorTest, ArraysRoundTripInFieldOrder) {
    // The array is longer than any of the vectors; each takes its leading values and ignores the
    // remainder.
    const std::vector<double> values{1, 2, 3, 4, 5};
    EXPECT_PRED_FORMAT2(test::exact, Vector2::fromArray(values), Vector2(1, 2));
    EXPECT_PRED_FORMAT2(test::exact, Vector3::fromArray(values), Vector3(1, 2, 3));
    EXPECT_PRED_FORMAT2(test::exact, Vector4::fromArray(values), Vector4(1, 2, 3, 4));
    EXPECT_EQ(Vector4(1, 2, 3, 4).toArray(), (std::vector<double>{1, 2, 3, 4}));
}

// An array that is too short ends the process instead of filling in zeros. EXPECT_DEATH runs the
// statement in a child process and matches its error output, so the test itself carries on.
TEST(VectorDeathTest, TooShortArrayIsFatal) {
    const std::vector<double> three{1, 2, 3};
    EXPECT_DEATH(Vector2::fromArray(std::span(three).first(1)),
                 "Fatal error: Vector2 needs an array of at least 2");
    EXPECT_DEATH(Vector4::fromArray(three), "Fatal error: Vector4 needs an array of at least 4 values");
}

TEST(VectorTest, HashAgreesWithEqualityIncludingNegativeZero) {
    // 0.0 and -0.0 compare equal but differ in their bits. Hashing the raw bits would break the
    // rule that equal keys have equal hashes, and lookups in unordered containers would miss.
    EXPECT_EQ(std::hash<Vector3>{}(Vector3(0.0, -0.0, 1)), std::hash<Vector3>{}(Vector3(-0.0, 0.0, 1)));
    EXPECT_EQ(std::hash<Vector2>{}(Vector2(-0.0, 0)), std::hash<Vector2>{}(Vector2(0, 0)));
    EXPECT_EQ(std::hash<Vector4>{}(Vector4(1, 2, -0.0, 4)), std::hash<Vector4>{}(Vector4(1, 2, 0, 4)));
    // Component order matters.
    EXPECT_NE(std::hash<Vector3>{}(Vector3(1, 2, 3)), std::hash<Vector3>{}(Vector3(3, 2, 1)));
    const std::unordered_set<Vector3> set{{1, 2, 3}, {1, 2, 3}, {0, 0, 0}, {-0.0, 0, 0}};
    // The repeated (1, 2, 3) collapses into one entry, and so do the two zero vectors, which
    // leaves two of the four.
    EXPECT_EQ(set.size(), 2u);
}

// Arguments are phi, theta and radius, with radius 1 by default. For (PI / 4, PI, 2), y is 2 cos
// 45 = 1.414, and the remaining 1.414 points along -Z because theta is half a turn away from +Z.
TEST(SphericalTest, ConvertsBothWaysWithPhiFromYAndThetaFromZ) {
    struct Case {
        Spherical s;
        Vector3 v;
    };
    const Case cases[] = {
        {Spherical(0, 0, 2), {0, 2, 0}},
        {Spherical(PI / 2, 0), {0, 0, 1}},
        {Spherical(PI / 2, PI / 2, 3), {3, 0, 0}},
        {Spherical(PI / 2, -PI / 2), {-1, 0, 0}},
        {Spherical(PI / 4, PI, 2), {0, std::sqrt(2.0), -std::sqrt(2.0)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(test::describe(c.v));
        EXPECT_PRED_FORMAT2(test::approx, Vector3::fromSpherical(c.s), c.v);
        // Starting from sevens makes a field that setFromVector() fails to write show up.
        Spherical back(7, 7, 7);
        back.setFromVector(c.v);
        EXPECT_PRED_FORMAT2(test::approx, Vector3::fromSpherical(back), c.v);
        EXPECT_NEAR(back.radius, c.s.radius, 1e-12);
        // Theta is not compared directly, since it has no meaning on the pole and -PI and PI are
        // the same direction. The round trip through the vector covers it.
        EXPECT_NEAR(back.phi, c.s.phi, 1e-12);
    }
}

TEST(SphericalTest, ZeroVectorAndPoleClamping) {
    Spherical s(1, 2, 3);
    // A zero length would make the angle a division by zero, so all three fields become 0 instead.
    s.setFromVector(Vector3::zero());
    EXPECT_EQ(s, Spherical(0, 0, 0));
    EXPECT_EQ(Spherical().radius, 1);

    // Phi is held between 1e-6 and PI - 1e-6, just off the poles where theta loses its meaning.
    // The two calls hit the lower bound from 0 and the upper one from 4.
    s.makeSafe();
    EXPECT_EQ(s.phi, 1e-6);
    s.phi = 4;
    s.makeSafe();
    EXPECT_EQ(s.phi, PI - 1e-6);
}

TEST(RectTest, IntersectsCountsTouchingEdges) {
    const Rect r({0, 0}, {10, 5});
    struct Case {
        Rect other;
        bool expected;
    };
    // Rows give x, y, width and height. The last two miss the rectangle by 0.01, to the right and
    // below, so touching counts but the smallest gap doesn't.
    const Case cases[] = {
        {{2, 2, 1, 1}, true},     // inside
        {{-5, -5, 20, 20}, true}, // around
        {{10, 0, 3, 3}, true},    // touching right edge
        {{0, 5, 3, 3}, true},     // touching top edge
        {{-3, -3, 3, 3}, true},   // touching corner
        {{10.01, 0, 3, 3}, false}, {{0, -3.01, 3, 3}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(test::describe(c.other.origin) + " " + test::describe(c.other.size));
        EXPECT_EQ(r.intersects(c.other), c.expected);
        // Swapping the two rectangles must not change the answer, also when one lies inside the
        // other.
        EXPECT_EQ(c.other.intersects(r), c.expected);
    }
}

} // namespace
} // namespace qz
