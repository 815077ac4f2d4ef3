/*
 * Checks a curve that passes through its control points, sampled by a parameter running from 0 to
 * 1 over the whole curve. Each control point sits at an equal step of that parameter, whatever the
 * distance to its neighbours. Setting `closed` after construction adds a segment back to the
 * start, so the same parameter then lands elsewhere. Positions between control points are compared
 * with fixed numbers or with a straight line.
 */
#include "Math/CatmullRomCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz {
namespace {

void expectNear(const Vector3 &actual, const Vector3 &expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

const std::vector<Vector3> UNEVEN = {{0, 0, 0}, {1, 2, 0}, {4, 2, 1}, {5, -1, 3}};

TEST(CatmullRomCurveTest, OpenCurveStartsAndEndsAtItsEndPoints) {
    const CatmullRomCurve curve(UNEVEN);
    EXPECT_FALSE(curve.closed);
    EXPECT_EQ(curve.getPoint(0), UNEVEN.front());
    // Only the start is compared exactly; the end is allowed rounding error.
    expectNear(curve.getPoint(1), UNEVEN.back(), 1e-12);
}

TEST(CatmullRomCurveTest, PassesThroughEveryControlPoint) {
    CatmullRomCurve curve(UNEVEN);
    for (std::size_t i = 0; i < UNEVEN.size(); ++i) {
        SCOPED_TRACE(i);
        // Four points make three open segments, so point i lies at i / 3.
        expectNear(curve.getPoint(static_cast<double>(i) / 3), UNEVEN[i], 1e-12);
    }
    curve.closed = true;
    for (std::size_t i = 0; i < UNEVEN.size(); ++i) {
        SCOPED_TRACE(i);
        // Closing adds a fourth segment, which moves point i to i / 4. The last point is now at
        // 0.75, and the rest of the range leads back to the first.
        expectNear(curve.getPoint(static_cast<double>(i) / 4), UNEVEN[i], 1e-12);
    }
}

// Expected points from the Barry-Goldman pyramid with centripetal knots, an independent formulation.
TEST(CatmullRomCurveTest, MatchesTheCentripetalPyramidBetweenPoints) {
    struct Case {
        bool closed;
        double t;
        Vector3 expected;
    };
    const Case cases[] = {
        {false, 0.5, {2.5016201798310522, 2.3266258140265634, 0.381886197803627}},
        // The first segment uses a phantom point mirrored before the first point.
        {false, 0.25, {0.6521891653294325, 1.6284711702572965, -0.05401547326640525}},
        // The closing segment runs from the last point back to the first.
        {true, 0.9, {1.7436787633009259, -0.8561198666047706, 1.2273736946551033}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "closed " << c.closed << " t " << c.t);
        CatmullRomCurve curve(UNEVEN);
        curve.closed = c.closed;
        expectNear(curve.getPoint(c.t), c.expected, 1e-9);
    }
}

TEST(CatmullRomCurveTest, EvenlySpacedCollinearPointsGiveAStraightLine) {
    const CatmullRomCurve curve({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}});
    // Five points make four segments, so t = 0.7 is 2.8 segments along and gives (2.8, 2.8, 2.8).
    // The list mixes joints such as 0.5 with positions inside segments.
    for (const double t : {0.0, 0.1, 0.125, 0.5, 0.7, 0.99, 1.0}) {
        SCOPED_TRACE(t);
        expectNear(curve.getPoint(t), {4 * t, 4 * t, 4 * t}, 1e-12);
    }
}

TEST(CatmullRomCurveTest, ClosedCurveOfThreePointsStartsAtTheFirstPoint) {
    CatmullRomCurve curve({{0, 0, 0}, {10, 0, 0}, {5, 8, 0}});
    curve.closed = true;
    EXPECT_EQ(curve.getPoint(0), Vector3(0, 0, 0));
    // The first segment takes the last point as its predecessor instead of a mirrored phantom point.
    expectNear(curve.getPoint(0.1), {2.3545251701623444, -0.8774289486979276, 0}, 1e-9);
}

TEST(CatmullRomCurveTest, RepeatedPointsGiveFiniteResults) {
    // The second and third points coincide, so the segment between t = 1/3 and 2/3 has no length.
    // Centripetal knots are spaced by the root of the distance, and a zero spacing used as a
    // divisor would give NaN or infinity.
    const CatmullRomCurve curve({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 1, 0}});
    for (const double t : {0.0, 0.2, 1.0 / 3, 0.4, 0.5, 2.0 / 3, 0.8, 1.0}) {
        SCOPED_TRACE(t);
        const Vector3 p = curve.getPoint(t);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    expectNear(curve.getPoint(1.0 / 3), {1, 0, 0}, 1e-12);
    expectNear(curve.getPoint(2.0 / 3), {1, 0, 0}, 1e-12);
}

TEST(CatmullRomCurveDeathTest, NeedsThreePoints) {
    EXPECT_DEATH(CatmullRomCurve({{0, 0, 0}, {1, 1, 1}}).getPoint(0.5),
                 "Fatal error: Not enough points to generate spline");
    EXPECT_DEATH(CatmullRomCurve(std::vector<Vector3>{}).getPoint(0),
                 "Fatal error: Not enough points to generate spline");
    const CatmullRomCurve three({{0, 0, 0}, {1, 1, 1}, {2, 0, 0}});
    // Three points are the fewest accepted. They make two segments, so t = 0.5 falls exactly on
    // the middle point.
    EXPECT_EQ(three.getPoint(0.5), Vector3(1, 1, 1));
}

} // namespace
} // namespace qz
