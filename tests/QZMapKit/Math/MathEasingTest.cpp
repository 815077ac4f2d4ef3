/*
 * Pins down the scalar helpers of Math and Easing with expected values worked out by hand. Results
 * that must come out as one particular double are compared with ==, the others with a small
 * tolerance. Where a function has several branches, a table of cases is walked in a loop, and
 * SCOPED_TRACE names the current row so that a failure tells which input broke. The tests share
 * only PI and may run in any order.
 */
#include "Math/Constants.h"
#include "Math/Easing.h"
#include "Math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace qz {
namespace {

constexpr double PI = std::numbers::pi;

TEST(MathTest, ConstantsAreExact) {
    EXPECT_EQ(DEG2RAD, PI / 180);
    EXPECT_EQ(RAD2DEG, 180 / PI);
    EXPECT_EQ(Math::pi, PI);
    EXPECT_EQ(Math::twoPi, 2 * PI);
    EXPECT_EQ(Math::halfPi, PI / 2);
    EXPECT_EQ(Math::quarterPi, PI / 4);
    EXPECT_EQ(Math::radiansPerDegree, DEG2RAD);
    EXPECT_NEAR(EARTH_RADIUS, EARTH_RADIUS_UNSCALED * METER_SCALE, 1e-9);
}

// The two ranges treat their ends differently: 0 stays 0 but other whole turns give 2 pi in the
// first column. For 7.5 pi, taking off three turns leaves 1.5 pi, and one more turn gives -0.5 pi.
TEST(MathTest, AngleWrapping) {
    struct Case {
        double angle, zeroToTwoPi, negativePiToPi;
    };
    const Case cases[] = {
        {0, 0, 0},
        {PI / 2, PI / 2, PI / 2},
        {-PI / 2, 3 * PI / 2, -PI / 2},
        {2 * PI, 2 * PI, 0}, // a full turn stays a full turn
        {4 * PI, 2 * PI, 0},
        {-2 * PI, 2 * PI, 0},
        {3 * PI, PI, PI}, // half turns map to +pi
        {PI, PI, PI},
        {-PI, PI, -PI}, // exactly -pi is left alone
        {7.5 * PI, 1.5 * PI, -0.5 * PI},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.angle / PI) + " pi");
        EXPECT_NEAR(Math::zeroToTwoPi(c.angle), c.zeroToTwoPi, 1e-12);
        EXPECT_NEAR(Math::negativePiToPi(c.angle), c.negativePiToPi, 1e-12);
    }
}

TEST(MathTest, ModAndWrapAreNonNegative) {
    // The built-in remainder of -1 by 3 is -1, so a result of 2 needs the divisor added back.
    EXPECT_EQ(Math::mod(-1, 3), 2);
    EXPECT_EQ(Math::mod(7, 3), 1);
    EXPECT_EQ(Math::mod(-3, 3), 0);
    EXPECT_EQ(Math::wrap(-1, 3), 2);
    EXPECT_EQ(Math::wrap(4, 3), 1);
    EXPECT_EQ(Math::wrap(-0.5, 1), 0.5);
}

TEST(MathTest, ClampLerpAbsAndEpsilonEquality) {
    EXPECT_EQ(Math::clamp(5, 0, 3), 3);
    EXPECT_EQ(Math::clamp(-1.5, 0, 1), 0.0);
    EXPECT_EQ(Math::clamp(0.25, 0, 1), 0.25);
    EXPECT_EQ(Math::lerp(10, 20, 0.25), 12.5);
    EXPECT_EQ(Math::abs(-2.5), 2.5);

    EXPECT_TRUE(Math::equalsElipson(1.0, 1.0 + 1e-9, 1e-8)); // absolute
    // The gap of 1 is far above 1e-8 but is only 1e-10 of the operands, so the relative test
    // accepts it. A gap of 1000 is 1e-7 of them and fails.
    EXPECT_TRUE(Math::equalsElipson(1e10, 1e10 + 1, 1e-8));  // relative
    EXPECT_FALSE(Math::equalsElipson(1e10, 1e10 + 1000, 1e-8));
    EXPECT_FALSE(Math::equalsElipson(0, 1e-7, 1e-8));
}

TEST(MathTest, HighLowSplitKeepsDoublePrecision) {
    const double x = 6378137.123456 * METER_SCALE;
    const Math::HighLow split = Math::scalarToTwoFloats(x);
    EXPECT_EQ(split.high, static_cast<float>(x));
    // One float cannot hold all digits of x, so low has to carry the remainder; a zero here would
    // mean the split lost it.
    EXPECT_NE(split.low, 0.0f);
    EXPECT_NEAR(static_cast<double>(split.high) + static_cast<double>(split.low), x, 1e-9);

    const Math::HighLowVector3 v = Math::encodeHighPrecisionVector3({x, -x, 0.5});
    EXPECT_EQ(v.high.x, split.high);
    EXPECT_EQ(v.low.x, split.low);
    EXPECT_EQ(v.high.y, -split.high);
    EXPECT_EQ(v.low.y, -split.low);
    // 0.5 is exact as a float, which leaves nothing for the low part.
    EXPECT_EQ(v.high.z, 0.5f);
    EXPECT_EQ(v.low.z, 0.0f);
}

TEST(EasingTest, CurvesHitTheirEndsAndKnownPoints) {
    struct Case {
        const char *name;
        double (*f)(double);
        double t, expected;
    };
    // By hand: ease out gives 1 - 0.5^2 = 0.75, the two halves of ease in-out give 2 * 0.25^2 and
    // 1 - 2 * 0.25^2, and the quintic gives 1 - 0.5^5 = 0.96875.
    const Case cases[] = {
        {"quadraticEaseOut", Easing::quadraticEaseOut, 0.5, 0.75},
        {"quadraticEaseInOut low", Easing::quadraticEaseInOut, 0.25, 0.125},
        {"quadraticEaseInOut high", Easing::quadraticEaseInOut, 0.75, 0.875},
        {"quinticEaseOut", Easing::quinticEaseOut, 0.5, 0.96875},
        {"easeInOutSine", Easing::easeInOutSine, 0.5, 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.f(0), 0, 1e-15);
        EXPECT_NEAR(c.f(1), 1, 1e-15);
        EXPECT_NEAR(c.f(c.t), c.expected, 1e-15);
    }
}

TEST(EasingTest, StepsClampOutsideTheirRange) {
    EXPECT_EQ(Easing::smoothstep(0, 2, -1), 0);
    EXPECT_EQ(Easing::smoothstep(0, 2, 3), 1);
    // The position in the range is x = 0.25, and x * x * (3 - 2x) = 0.0625 * 2.5.
    EXPECT_DOUBLE_EQ(Easing::smoothstep(0, 2, 0.5), 0.15625);
    EXPECT_DOUBLE_EQ(Easing::smoothstep(0, 1, 0.5), 0.5);
    EXPECT_EQ(Easing::smootherstep(1, 2, 0), 0);
    EXPECT_EQ(Easing::smootherstep(1, 2, 5), 1);
    EXPECT_DOUBLE_EQ(Easing::smootherstep(0, 1, 0.25), 0.103515625);
}

TEST(EasingTest, LerpAngleTurnsTheShortWay) {
    struct Case {
        double start, end, progress, expected;
    };
    // From 350 to 10 degrees the short way is +20, so half way is 360: the result is not wrapped
    // back to 0.
    const Case cases[] = {
        {0, 1, 0.5, 0.5},
        {350 * DEG2RAD, 10 * DEG2RAD, 0.5, 360 * DEG2RAD},
        {10 * DEG2RAD, 350 * DEG2RAD, 0.5, 0},
        {0, 5 * PI, 1, PI}, // several turns away
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " -> " + std::to_string(c.end));
        EXPECT_NEAR(Easing::lerpAngle(c.start, c.end, c.progress), c.expected, 1e-12);
    }
    EXPECT_EQ(Easing::lerp(2, 4, 0.25), 2.5);
}

} // namespace
} // namespace qz
