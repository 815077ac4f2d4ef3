/*
 * Checks the orientation given to things placed on the globe: a rotation whose columns point east,
 * up and south at a world position. World +Y runs through the north pole, +Z through latitude 0,
 * longitude 0, and +X through 90 degrees east. The tests go from known places, through the
 * degenerate spots at the poles and the Earth's centre, to a real position from the globe
 * projection.
 */
#include "Math/Transformation.h"
#include "Math/GlobeProjection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz {
namespace {

// Field names give the column first and the row second, so m12 is row 2 of column 1. Any index
// other than 1 or 2 yields the third column.
Vector3 column(const Matrix4 &m, int c) {
    switch (c) {
    case 1:
        return {m.m11, m.m12, m.m13};
    case 2:
        return {m.m21, m.m22, m.m23};
    default:
        return {m.m31, m.m32, m.m33};
    }
}

TEST(TransformationTest, LocalFrameColumnsAreEastUpSouth) {
    const double r = EARTH_RADIUS;
    struct Case {
        const char *name;
        Vector3 p;
        Vector3 east, up, south;
    };
    // Only the direction of p counts: (0, r, r) lies about 1.41 radii from the centre and still
    // gives unit columns.
    const Case cases[] = {
        {"(0, 0)", {0, 0, r}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"(0, 90E)", {r, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
        {"(0, 180)", {0, 0, -r}, {-1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
        {"(45N, 0)",
         {0, r, r},
         {1, 0, 0},
         {0, std::sqrt(0.5), std::sqrt(0.5)},
         {0, -std::sqrt(0.5), std::sqrt(0.5)}},
        // At the poles east is undefined; +X stands in for it.
        {"north pole", {0, r, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"south pole", {0, -r, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix4 m = Transformation::localFrame(c.p);
        EXPECT_TRUE(approxEqual(column(m, 1), c.east));
        EXPECT_TRUE(approxEqual(column(m, 2), c.up));
        EXPECT_TRUE(approxEqual(column(m, 3), c.south));
        // The frame carries no translation, so a caller has to add the position itself.
        EXPECT_EQ(m.m14, 0);
        EXPECT_EQ(m.m24, 0);
        EXPECT_EQ(m.m34, 0);
        EXPECT_EQ(m.m41, 0);
        EXPECT_EQ(m.m42, 0);
        EXPECT_EQ(m.m43, 0);
        EXPECT_EQ(m.m44, 1);
    }
}

TEST(TransformationTest, LocalFrameWithinRoundingOfTheOriginTakesTheSignOfZ) {
    for (const double z : {1e-15, -1e-15}) {
        SCOPED_TRACE(z);
        const Vector3 p(1e-15, 0, z);
        const Matrix4 m = Transformation::localFrame(p);
        const Vector3 along = p.normalized();
        const Vector3 east = Vector3(along.z, 0, -along.x).normalized();
        // For negative z the up column points against p. East keeps its formula and south flips
        // together with up, which keeps the frame right-handed.
        const double side = z < 0 ? -1 : 1;
        EXPECT_TRUE(approxEqual(column(m, 1), east));
        EXPECT_TRUE(approxEqual(column(m, 2), along * side));
        EXPECT_TRUE(approxEqual(column(m, 3), east.cross(along) * side));
    }
}

TEST(TransformationTest, LocalNorthPointsTowardsHigherLatitude) {
    const GlobeProjection projection;
    const LatLon here(37, -122);
    const Vector3 p = projection.latLonToWorldPosition(here);
    const Matrix4 m = Transformation::localFrame(p);
    // A model's forward (-Z) placed with the frame faces north.
    const Vector3 north = -column(m, 3);
    const Vector3 further = projection.latLonToWorldPosition(LatLon(37.001, -122));
    // The second point is 0.001 degrees further north, close enough for the chord to follow the
    // surface. A ratio above 0.99 keeps the angle below about 8 degrees.
    EXPECT_GT(north.dot(further - p), 0.99 * (further - p).length());
    // The frame is a proper rotation.
    EXPECT_TRUE(approxEqual(column(m, 1).cross(column(m, 2)), column(m, 3)));
    EXPECT_NEAR(column(m, 1).length(), 1, 1e-12);
    EXPECT_NEAR(column(m, 1).dot(column(m, 2)), 0, 1e-12);
}

} // namespace
} // namespace qz
