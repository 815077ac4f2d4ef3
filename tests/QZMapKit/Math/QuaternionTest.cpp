/*
 * Checks quaternion algebra, conversion from and to axis-angle, Euler angles, vectors and
 * matrices, and the two interpolations. Components are in the order x, y, z, w, and the right
 * operand of a product rotates first. Most tests judge a quaternion by what it does to a vector,
 * or accept either sign, because q and -q turn alike. Several tests fix conventions that differ
 * between similar methods, such as the sign of yaw, so the expected values must be read with the
 * method they belong to.
 */
#include "Math/Quaternion.h"
#include "Math/Matrix4.h"
#include "MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <unordered_set>

namespace qz {
namespace {

constexpr double PI = std::numbers::pi;

// These helpers turn counter-clockwise about a positive axis, with the angle in radians: aboutZ(PI
// / 2) takes +X to +Y. The axes have length 1, so the results are unit quaternions.
Quaternion aboutX(double angle) {
    return Quaternion::fromAxisAngle({1, 0, 0, angle});
}
Quaternion aboutY(double angle) {
    return Quaternion::fromAxisAngle({0, 1, 0, angle});
}
Quaternion aboutZ(double angle) {
    return Quaternion::fromAxisAngle({0, 0, 1, angle});
}

// q and -q are the same rotation.
testing::AssertionResult sameRotation(const char *aText, const char *bText, const Quaternion &a,
                                      const Quaternion &b) {
    // The second test multiplies by -1.0 because unary minus on a quaternion gives the conjugate,
    // which is the opposite rotation.
    if (approxEqual(a, b) || approxEqual(a, b * -1.0)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << aText << " = " << test::describe(a) << " is not the rotation "
                                       << bText << " = " << test::describe(b);
}

TEST(QuaternionTest, HamiltonProductAppliesRightOperandFirst) {
    const Quaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    EXPECT_PRED_FORMAT2(test::exact, i * j, k);
    EXPECT_PRED_FORMAT2(test::exact, j * i, k * -1.0);
    EXPECT_PRED_FORMAT2(test::exact, j * k, i);
    EXPECT_PRED_FORMAT2(test::exact, i * i, Quaternion(0, 0, 0, -1));

    // Turn +X a quarter about Z (to +Y), then a quarter about X (to +Z).
    const Quaternion zThenX = aboutX(PI / 2) * aboutZ(PI / 2);
    EXPECT_PRED_FORMAT2(test::approx, zThenX * Vector3(1, 0, 0), Vector3(0, 0, 1));
    // A vector on the left gives the same result as on the right; it does not apply the inverse
    // rotation.
    EXPECT_PRED_FORMAT2(test::approx, Vector3(1, 0, 0) * zThenX, Vector3(0, 0, 1));
}

TEST(QuaternionTest, RotationAgreesWithRotationMatrix) {
    // The squared length of these numbers is 1.02, so without normalizing, the rotated vector
    // would not keep its length.
    const Quaternion q = Quaternion(0.3, -0.5, 0.2, 0.8).normalized();
    const Vector3 v(1.5, -2, 0.25);
    EXPECT_PRED_FORMAT2(test::approx, q * v, Matrix4::fromQuaternion(q) * v);
    EXPECT_NEAR((q * v).length(), v.length(), 1e-12);
}

TEST(QuaternionTest, RotationDoesNotNormalise) {
    // A doubled quaternion scales as well as rotates: the formula assumes unit length.
    const Quaternion q = aboutZ(PI / 2) * 2.0;
    // A unit quaternion would give length 1. The bound only shows that the factor came through and
    // does not fix its size.
    EXPECT_GT((q * Vector3(1, 0, 0)).length(), 1.5);
}

// No division by the squared length takes place, which is 30 here, so inverse() undoes a rotation
// only for unit quaternions. All three forms leave w alone.
TEST(QuaternionTest, InverseConjugateAndNegationOnlyFlipTheVectorPart) {
    const Quaternion q(1, 2, 3, 4);
    EXPECT_PRED_FORMAT2(test::exact, q.inverse(), Quaternion(-1, -2, -3, 4));
    EXPECT_PRED_FORMAT2(test::exact, q.conjugate(), Quaternion(-1, -2, -3, 4));
    EXPECT_PRED_FORMAT2(test::exact, -q, Quaternion(-1, -2, -3, 4));
}

TEST(QuaternionTest, BasisVectorsFollowYUpMinusZForward) {
    EXPECT_PRED_FORMAT2(test::exact, Quaternion::identity().forward(), Vector3(0, 0, -1));
    EXPECT_PRED_FORMAT2(test::exact, Quaternion::identity().up(), Vector3(0, 1, 0));
    EXPECT_PRED_FORMAT2(test::exact, Quaternion::identity().right(), Vector3(1, 0, 0));
    // A positive turn about Y carries -Z to -X and +X to -Z, so forward swings to the left.
    const Quaternion q = aboutY(PI / 2);
    EXPECT_PRED_FORMAT2(test::approx, q.forward(), Vector3(-1, 0, 0));
    EXPECT_PRED_FORMAT2(test::approx, q.right(), Vector3(0, 0, -1));
}

TEST(QuaternionTest, PitchYawRollConstruction) {
    // Positive yaw turns the forward axis to +X, positive pitch lifts it to +Y, positive roll tips up to +X.
    struct Case {
        double pitch, yaw, roll;
        Vector3 forward, up;
    };
    // Yaw and roll run against aboutY and aboutZ: aboutY(PI / 2) sends forward to -X, a yaw of PI
    // / 2 to +X. In the last row pitch acts first, taking forward to +Y and up to +Z; yaw about Y
    // then leaves forward alone and moves up to -X.
    const Case cases[] = {
        {0, PI / 2, 0, {1, 0, 0}, {0, 1, 0}},
        {PI / 2, 0, 0, {0, 1, 0}, {0, 0, 1}},
        {0, 0, PI / 2, {0, 0, -1}, {1, 0, 0}},
        {PI / 2, PI / 2, 0, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(test::join({c.pitch, c.yaw, c.roll}));
        const Quaternion q = Quaternion::fromPitchYawRoll(c.pitch, c.yaw, c.roll);
        EXPECT_PRED_FORMAT2(test::approx, q.forward(), c.forward);
        EXPECT_PRED_FORMAT2(test::approx, q.up(), c.up);
    }
}

TEST(QuaternionTest, PitchYawRollDecomposition) {
    const double pitch = 0.4, yaw = -0.7, roll = 1.1;
    // The getters undo this order, with X applied first and Z last, and use the plain right-handed
    // signs. That is not the convention of fromPitchYawRoll, so passing their results to it does
    // not in general rebuild q.
    const Quaternion q = aboutZ(roll) * aboutY(yaw) * aboutX(pitch);
    EXPECT_NEAR(q.pitch(), pitch, 1e-12);
    EXPECT_NEAR(q.yaw(), yaw, 1e-12);
    EXPECT_NEAR(q.roll(), roll, 1e-12);
    EXPECT_PRED_FORMAT2(test::approx, q.toPitchYawRoll(), Vector3(pitch, yaw, roll));
}

TEST(QuaternionTest, DecompositionAndAxisAngleStayFiniteAtTheirLimits) {
    // At ±90° of yaw the asin argument rounds past ±1 for many pitches and rolls.
    for (const double yaw : {-PI / 2, PI / 2})
        for (int pitch = -180; pitch < 180; pitch += 15)
            for (int roll = -180; roll < 180; roll += 15) {
                SCOPED_TRACE(testing::Message() << yaw << " " << pitch << " " << roll);
                const Quaternion q = aboutZ(roll * DEG2RAD) * aboutY(yaw) * aboutX(pitch * DEG2RAD);
                // With yaw at a right angle, pitch and roll turn about the same line and cannot be
                // told apart, so they only have to be finite. Yaw gets a wide tolerance because
                // asin is steep near 1: an error of 1e-16 in its argument becomes about 1e-8 in
                // the angle.
                EXPECT_NEAR(q.yaw(), yaw, 1e-6);
                EXPECT_TRUE(std::isfinite(q.pitch()) && std::isfinite(q.roll()));
            }
    // A slightly long near-identity (accumulated rounding) has a scalar part past 1.
    const Vector4 axisAngle = Quaternion(1e-3, 0, 0, 1 + 1e-9).toAxisAngle();
    EXPECT_PRED_FORMAT2(test::approx, axisAngle, Vector4(1, 0, 0, 0));
}

TEST(QuaternionTest, EulerAppliesXThenZThenY) {
    // The y field is the angle about Z and the z field the angle about Y, so this asks for X and Y
    // quarter turns. The last check confirms it, with 0.3 in y turning about Z.
    const Quaternion q = Quaternion::fromEuler({PI / 2, 0, PI / 2});
    // X quarter turn takes +Y to +Z, then Y quarter turn takes +Z to +X.
    EXPECT_PRED_FORMAT2(test::approx, q * Vector3(0, 1, 0), Vector3(1, 0, 0));
    EXPECT_PRED_FORMAT2(sameRotation, Quaternion::fromEuler({0, 0.3, 0}), aboutZ(0.3));
}

TEST(QuaternionTest, AxisAngleUsesAxisAsGivenAndRoundTrips) {
    // The axis is not normalized. With length 2 the vector part doubles to 2 * sin(30 degrees) =
    // 1, and the result is no unit quaternion; callers must pass a unit axis.
    const Quaternion q = Quaternion::fromAxisAngle({0, 2, 0, PI / 3});
    EXPECT_PRED_FORMAT2(test::approx, q, Quaternion(0, 2 * std::sin(PI / 6), 0, std::cos(PI / 6)));

    const Vector4 axisAngle = Quaternion::fromAxisAngle({0.6, 0, -0.8, 1.2}).toAxisAngle();
    EXPECT_PRED_FORMAT2(test::approx, axisAngle, Vector4(0.6, 0, -0.8, 1.2));
    // Without a turn there is no axis to recover, so +Z with angle 0 is returned instead of a
    // division by zero.
    EXPECT_PRED_FORMAT2(test::exact, Quaternion::identity().toAxisAngle(), Vector4(0, 0, 1, 0));
}

// Opposite vectors have a zero cross product and give no axis, so a perpendicular one has to be
// chosen, depending on whether |x| or |z| is larger. The table covers both sides of that choice,
// and equal vectors as well.
TEST(QuaternionTest, FromUnitVectors) {
    struct Case {
        Vector3 a, b;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {0.6, 0.8, 0}},
        {{0, 1, 0}, {0, -1, 0}}, // opposite, |x| not above |z|
        {{0, 0, -1}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(test::describe(c.a) + " -> " + test::describe(c.b));
        const Quaternion q = Quaternion::fromUnitVectors(c.a, c.b);
        EXPECT_NEAR(q.lengthSquared(), 1, 1e-12);
        EXPECT_PRED_FORMAT2(test::approx, q * c.a, c.b);
    }
    // Opposite vectors with a dominant x turn half way round +Y.
    EXPECT_PRED_FORMAT2(test::exact, Quaternion::fromUnitVectors({1, 0, 0}, {-1, 0, 0}),
                        Quaternion(0, 1, 0, 0));
}

TEST(QuaternionTest, GetRotationNormalisesItsInputs) {
    // Lengths 3 and 0.5 would distort both dot and cross product if they were used directly.
    const Quaternion q = Quaternion::getRotation({3, 0, 0}, {0, 0, -0.5});
    EXPECT_PRED_FORMAT2(test::approx, q * Vector3(1, 0, 0), Vector3(0, 0, -1));
    EXPECT_NEAR(q.lengthSquared(), 1, 1e-12);
}

TEST(QuaternionTest, GetRotationOfOppositeAndNearlyOppositeVectors) {
    struct Case {
        Vector3 from, to;
    };
    // About 1e-7 degrees off the exact opposite. 1 - cos(1.7e-9) is roughly 1.4e-18, too small for
    // a double next to 1, so the pair looks exactly opposite. The last row, 1e-4 off, leaves about
    // 5e-9 and is still told apart.
    const double tiny = 1.7e-9;
    const Case cases[] = {
        {{0, 0, 5}, {0, 0, -2}},
        {{3, 0, 0}, {-1, 0, 0}},
        {{0, 1, 0}, {0, -1, 0}},
        {{0.6, 0.8, 0}, {-0.6, -0.8, 0}},
        // 179.9999999°: 1 + a·b rounds to 0.
        {{0, 0, 1}, {std::sin(tiny), 0, -std::cos(tiny)}},
        {{0, 0, 1}, {std::sin(PI - 1e-4), 0, std::cos(PI - 1e-4)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(test::describe(c.from) + " -> " + test::describe(c.to));
        const Quaternion q = Quaternion::getRotation(c.from, c.to);
        // Catches the normalization of a nearly zero quaternion, which would leave a length other
        // than 1 or NaN.
        EXPECT_NEAR(q.lengthSquared(), 1, 1e-12);
        EXPECT_PRED_FORMAT2(test::approx, q * c.from.normalized(), c.to.normalized());
    }
}

// The trace of a rotation matrix is 1 + 2 * cos(angle), so it is negative for the turns near 180
// degrees in the table. There w is zero or close to it and cannot be divided by, and the largest
// of x, y and z must be used instead; each gets an exact half turn and a tilted axis.
TEST(QuaternionTest, FromRotationMatrixCoversEveryPivot) {
    struct Case {
        const char *name;
        Quaternion q;
    };
    const Case cases[] = {
        {"positive trace", aboutY(0.5) * aboutX(0.3)},
        {"half turn about x", aboutX(PI)},
        {"half turn about y", aboutY(PI)},
        {"half turn about z", aboutZ(PI)},
        {"large x", Quaternion::fromAxisAngle({Vector3(0.9, 0.3, 0.1).normalized(), 2.9})},
        {"large y", Quaternion::fromAxisAngle({Vector3(0.2, -0.9, 0.3).normalized(), 3.0})},
        {"large z", Quaternion::fromAxisAngle({Vector3(-0.1, 0.3, 0.9).normalized(), 2.8})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4 m = Matrix4::fromQuaternion(c.q);
        m.m41 = 5; // translation is ignored
        // A matrix is the same for q and -q, so either sign is a correct answer.
        EXPECT_PRED_FORMAT2(sameRotation, Quaternion::fromRotationMatrix(m), c.q);
    }
}

// Input already close to unit length, or very short, is returned unchanged. The result is
// therefore not sure to have length 1: the second case still has length 0.001.
TEST(QuaternionTest, GuardedNormalisation) {
    EXPECT_PRED_FORMAT2(test::exact, Quaternion(0, 0, 0, 0.999995).normalized(),
                        Quaternion(0, 0, 0, 0.999995));
    EXPECT_PRED_FORMAT2(test::exact, Quaternion(0, 0, 0.001, 0).normalized(), Quaternion(0, 0, 0.001, 0));
    EXPECT_PRED_FORMAT2(test::exact, Quaternion(0, 0, 2, 0).normalized(), Quaternion(0, 0, 1, 0));
}

TEST(QuaternionTest, SlerpSpecialCases) {
    // Exactly unit length, so that the dot products hit 1 and -1 exactly.
    const Quaternion q(0.5, 0.5, 0.5, 0.5);
    // Negated by component, since -q would be the conjugate and another rotation.
    const Quaternion negated(-q.x, -q.y, -q.z, -q.w);
    EXPECT_PRED_FORMAT2(test::exact, q.slerp(q, 0.5), q);
    EXPECT_PRED_FORMAT2(test::exact, q.slerp(negated, 0.5), q);
    // A zero quaternion counts as missing, so the other operand is returned whatever t is; two of
    // them give identity.
    EXPECT_PRED_FORMAT2(test::exact, Quaternion::zero().slerp(q, 0.5), q);
    EXPECT_PRED_FORMAT2(test::exact, Quaternion::zero().slerp(Quaternion::zero(), 0.5),
                        Quaternion::identity());
    EXPECT_PRED_FORMAT2(test::exact, q.slerp(Quaternion::zero(), 0.5), q);
}

// The dot product of start and endNegated is -cos(45 degrees). A negative value means the long way
// round, so one end is flipped first and half way is still 45 degrees about Z.
TEST(QuaternionTest, SlerpTakesTheShortestPath) {
    const Quaternion start = Quaternion::identity();
    const Quaternion end = aboutZ(PI / 2);
    const Quaternion endNegated(-end.x, -end.y, -end.z, -end.w);
    struct Case {
        Quaternion end;
        double t;
        Quaternion expected;
    };
    const Case cases[] = {
        {end, 0, start},
        {end, 1, end},
        {end, 0.5, aboutZ(PI / 4)},
        {end, 0.25, aboutZ(PI / 8)},
        {endNegated, 0.5, aboutZ(PI / 4)},
        {aboutZ(0.1), 0.5, aboutZ(0.05)}, // nearly parallel: linear blend
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(test::describe(c.end) + " t=" + std::to_string(c.t));
        EXPECT_PRED_FORMAT2(test::approx, start.slerp(c.end, c.t), c.expected);
    }
}

// Unlike slerp, the sign of the end point matters here, so callers who want the short way must
// align the signs first.
TEST(QuaternionTest, InterpolatedDoesNotFlipToTheShortPath) {
    const Quaternion start = Quaternion::identity();
    const Quaternion end = aboutZ(PI / 2);
    EXPECT_PRED_FORMAT2(test::approx, start.interpolated(end, 0.5), aboutZ(PI / 4));
    EXPECT_PRED_FORMAT2(test::approx, start.interpolated(end, 1), end);
    EXPECT_PRED_FORMAT2(test::exact, start.interpolated(start, 0.3), start);

    // The same rotation written as -q is reached the long way round: 135 degrees about -Z half way.
    const Quaternion endNegated(-end.x, -end.y, -end.z, -end.w);
    // The arc from start to endNegated is 180 - 45 = 135 degrees in quaternion space. Half of it
    // is 67.5 degrees, or 3 * PI / 8, which is half the rotation angle.
    EXPECT_PRED_FORMAT2(test::approx, start.interpolated(endNegated, 0.5),
                        Quaternion(0, 0, -std::sin(3 * PI / 8), std::cos(3 * PI / 8)));
}

TEST(QuaternionTest, ArraysAndHashing) {
    const double values[] = {1, 2, 3, 4};
    EXPECT_PRED_FORMAT2(test::exact, Quaternion::fromArray(values), Quaternion(1, 2, 3, 4));
    EXPECT_EQ(Quaternion(1, 2, 3, 4).toArray(), (std::vector<double>{1, 2, 3, 4}));
    // The two compare equal despite the negative zero, so their hashes must match too.
    EXPECT_EQ(std::hash<Quaternion>{}(Quaternion(-0.0, 0, 0, 1)),
              std::hash<Quaternion>{}(Quaternion::identity()));
    // A span of three values is refused with a fatal error before a fourth could be read past its
    // end.
    EXPECT_DEATH(Quaternion::fromArray(std::span(values).first(3)),
                 "Fatal error: Quaternion needs an array of at least 4 values");
}

} // namespace
} // namespace qz
