/*
 * Checks the arithmetic of tile addresses and the geometry a projection gives them. Columns count
 * eastwards and rows southwards, with 2^z of each at level z, and steps to children and parents
 * follow from that. The sphere tests take corners() as their reference. The last test shows that
 * the sphere is stored in the coordinate on first use, so the projection asked first decides it.
 */
#include "Tiles/MapTileCoord.h"

#include "Math/GlobeProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <unordered_set>

namespace qz {
namespace {

TEST(MapTileCoordTest, KeyAndDescription) {
    const MapTileCoord c(3, 5, 4);
    EXPECT_EQ(c.x(), 3);
    EXPECT_EQ(c.y(), 5);
    EXPECT_EQ(c.z(), 4);
    EXPECT_EQ(c.key(), "3/5/4");
    EXPECT_EQ(c.description(), "[x:3, y:5, z:4]");
    EXPECT_EQ(MapTileCoord(1023, 0, 10).key(), "1023/0/10");
}

TEST(MapTileCoordTest, EqualityAndHashing) {
    EXPECT_EQ(MapTileCoord(3, 5, 4), MapTileCoord(3, 5, 4));
    EXPECT_NE(MapTileCoord(3, 5, 4), MapTileCoord(5, 3, 4));
    EXPECT_NE(MapTileCoord(1, 11, 1), MapTileCoord(11, 1, 1));

    std::unordered_set<MapTileCoord> set;
    for (int z = 0; z < 4; ++z) {
        for (int x = 0; x < (1 << z); ++x) {
            for (int y = 0; y < (1 << z); ++y) {
                set.insert(MapTileCoord(x, y, z));
            }
        }
    }
    // Level z has 4^z tiles, so 85 entries mean that no two addresses of levels 0 to 3 were taken
    // for equal.
    EXPECT_EQ(set.size(), 1u + 4 + 16 + 64);
    EXPECT_TRUE(set.contains(MapTileCoord(7, 2, 3)));
    EXPECT_FALSE(set.contains(MapTileCoord(8, 2, 3)));
}

TEST(MapTileCoordTest, ChildrenAndParent) {
    const MapTileCoord c(3, 5, 4);
    const auto children = c.children();
    // Children double x and y and add 0 or 1, with x varying first: 3/5 gives columns 6 and 7,
    // rows 10 and 11. As rows grow southwards, the order is north-west, north-east, south-west,
    // south-east.
    const MapTileCoord expected[] = {{6, 10, 5}, {7, 10, 5}, {6, 11, 5}, {7, 11, 5}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(children[i], expected[i]);
        EXPECT_EQ(children[i].parent(1), c);
    }
    // Each level up halves x and y, rounding down: 13 becomes 6, then 3, and 6 becomes 3, then 1.
    EXPECT_EQ(MapTileCoord(13, 6, 6).parent(2), MapTileCoord(3, 1, 4));
    EXPECT_EQ(MapTileCoord(13, 6, 6).parent(0), MapTileCoord(13, 6, 6));
    EXPECT_EQ(MapTileCoord(13, 6, 6).parent(6), MapTileCoord(0, 0, 0));
}

TEST(MapTileCoordTest, CornersRunClockwiseFromTheNorthWest) {
    const GlobeProjection projection;
    // Web Mercator's square world ends at this latitude, atan(sinh(pi)) in degrees.
    const double maxLat = 85.0511287798066;
    struct Case {
        MapTileCoord coord;
        double west, north, east, south;
    };
    // At level 2 a column is 360 / 4 = 90 degrees wide, so x = 2 spans 0 to 90, and row 1 of 4
    // ends at the equator. Rows differ in their span of latitude, hence the uneven northern edge.
    const Case cases[] = {
        {{0, 0, 0}, -180, maxLat, 180, -maxLat},
        {{0, 0, 1}, -180, maxLat, 0, 0}, // row 0 is the northernmost
        {{1, 1, 1}, 0, 0, 180, -maxLat},
        {{2, 1, 2}, 0, 66.51326044311186, 90, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.coord.description());
        const auto corners = c.coord.corners(projection);
        const double expected[4][2] = {
            {c.north, c.west}, {c.north, c.east}, {c.south, c.east}, {c.south, c.west}};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(corners[i].lat(), expected[i][0], 1e-9);
            EXPECT_NEAR(corners[i].lon(), expected[i][1], 1e-9);
            EXPECT_EQ(corners[i].height(), 0);
        }
    }
}

TEST(MapTileCoordTest, BoundingSphereEnclosesTheCornersOnTheGlobe) {
    const GlobeProjection projection;
    const MapTileCoord coords[] = {{0, 0, 1}, {1, 1, 1}, {5, 3, 3}, {300, 200, 9}};
    for (const MapTileCoord &c : coords) {
        SCOPED_TRACE(c.description());
        const BoundingSphere sphere = c.boundingSphere(projection);
        EXPECT_GT(sphere.radius, 0);
        for (const LatLon &corner : c.corners(projection)) {
            const Vector3 p = projection.latLonToWorldPosition(corner, 0);
            EXPECT_LE((p - sphere.center).length(), sphere.radius + 1e-9);
        }
    }

    // Two corners of a level-1 tile, (0, -180) and (0, 0), are antipodal: the sphere is the globe's.
    const BoundingSphere nw = MapTileCoord(0, 0, 1).boundingSphere(projection);
    // The two antipodal corners are a full diameter apart, so no smaller sphere could hold both.
    EXPECT_TRUE(approxEqual(nw.center, Vector3::zero()));
    EXPECT_NEAR(nw.radius, EARTH_RADIUS, 1e-9);

    // A small tile's sphere hugs its patch of the surface.
    const BoundingSphere small = MapTileCoord(300, 200, 9).boundingSphere(projection);
    // Level 9 has 512 columns, so the bound is the width of one tile at the equator.
    EXPECT_LT(small.radius, 2 * std::numbers::pi * EARTH_RADIUS / 512);
    EXPECT_NEAR(small.center.length(), EARTH_RADIUS, 1);
}

TEST(MapTileCoordTest, BoundingSphereIsComputedOnceAndTravelsWithCopies) {
    const GlobeProjection globe;
    const MapTileCoord c(5, 3, 3);
    const BoundingSphere first = c.boundingSphere(globe);

    // A projection that would place the corners elsewhere is not asked again.
    class Elsewhere : public GlobeProjection {
    public:
        // Doubled positions would double the radius, so a sphere computed anew is easy to tell
        // from the stored one.
        Vector3 latLonToWorldPosition(const LatLon &ll,
                                      std::optional<double> h = std::nullopt) const override {
            return GlobeProjection::latLonToWorldPosition(ll, h) * 2;
        }
    };
    const Elsewhere elsewhere;
    EXPECT_EQ(c.boundingSphere(elsewhere), first);

    const MapTileCoord copy = c;
    EXPECT_EQ(copy.boundingSphere(elsewhere), first);
    // A fresh coordinate has no stored sphere and does ask the projection, which proves that the
    // two checks above could have failed.
    EXPECT_NEAR(MapTileCoord(5, 3, 3).boundingSphere(elsewhere).radius, 2 * first.radius, 1e-9);
}

} // namespace
} // namespace qz
