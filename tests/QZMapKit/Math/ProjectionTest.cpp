/*
 * Checks the conversions between latitude and longitude, flat map metres, pixels, tiles and globe
 * positions. Projection supplies the flat map part and returns zero for world positions;
 * GlobeProjection keeps the former and places points on a sphere. Lengths called metres are in
 * scaled world units, in which the earth radius is about 5102.5, while the height of a LatLon is
 * in real metres. Round trips are compared with the starting point, so both directions have to
 * agree.
 */
#include "Math/Projection.h"
#include "Math/GlobeProjection.h"
#include "Tiles/MapTileCoord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace qz {
namespace {

// Half the circumference, pi * EARTH_RADIUS, and so the map coordinate of 180 degrees east. The
// flat map runs from -HALF to HALF.
constexpr double HALF = 16030.006674231396;

TEST(ProjectionTest, InitialFields) {
    const Projection p;
    EXPECT_EQ(p.tileSize, 256);
    EXPECT_EQ(p.tileExtent, 4096);
    EXPECT_EQ(p.zoomLimit.min, 2);
    EXPECT_EQ(p.zoomLimit.max, 18);
    EXPECT_NEAR(p.halfCircumferenceMeters, std::numbers::pi * EARTH_RADIUS, 1e-9);
    EXPECT_NEAR(p.circumferenceMeters, 2 * std::numbers::pi * EARTH_RADIUS, 1e-9);
    EXPECT_EQ(p.latLonBounds.min, LatLon(-85.05113, -180, 0));
    EXPECT_EQ(p.latLonBounds.max, LatLon(85.05113, 180, 0));
    // One over the squared radius: 1 / 5102.51^2.
    EXPECT_DOUBLE_EQ(p.oneOverRadiiSquared.y, 3.8408941525739554e-8);
    // The circumference divided by 256: 32060.013 / 256.
    EXPECT_NEAR(p.maxTileWidth, 125.234, 1e-3);
}

// The base class answers with zeros instead of failing, so code that needs real positions must
// hold a derived projection.
TEST(ProjectionTest, BaseClassPlacesNothing) {
    const Projection p;
    EXPECT_EQ(p.latLonToWorldPosition(LatLon(10, 20, 30)), Vector3::zero());
    EXPECT_EQ(p.metersToWorldPosition({100, 200}), Vector3::zero());
    EXPECT_EQ(p.worldPositionToLatLon({1, 2, 3}), LatLon(0, 0, 0));
}

TEST(ProjectionTest, LatLonToMetersAndBack) {
    const Projection p;
    struct Case {
        LatLon ll;
        Vector2 meters;
    };
    // LatLon takes latitude first, but metres have longitude in x. Longitude is linear, so 90
    // degrees is HALF / 2; latitude follows Mercator, where 45 degrees gives ln(tan(67.5 degrees))
    // = 0.8814 radii, or 4497.2.
    const Case cases[] = {
        {{0, 0}, {0, 0}},
        {{85.05113, 180}, {HALF, 16030.0079}},
        {{-85.05113, -180}, {-HALF, -16030.0079}},
        {{0, 90}, {HALF / 2, 0}},
        {{45, -45}, {-HALF / 4, 4497.2172}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ll.lat() << "," << c.ll.lon());
        const Vector2 m = p.latLonToMeters(c.ll);
        EXPECT_NEAR(m.x, c.meters.x, 1e-3);
        EXPECT_NEAR(m.y, c.meters.y, 1e-3);

        const LatLon back = p.metersToLatLon(m);
        EXPECT_NEAR(back.lat(), c.ll.lat(), 1e-9);
        EXPECT_NEAR(back.lon(), c.ll.lon(), 1e-9);
        // The flat map carries no height, so the way back always reports 0.
        EXPECT_EQ(back.height(), 0);
        EXPECT_DOUBLE_EQ(back.latRad(), back.lat() * DEG2RAD);
    }
}

// Pixel (0, 0) is the corner at -HALF. The map is 256 pixels wide at zoom 0 and 512 at zoom 1, so
// pixel 256 is first its far edge and then its middle. A fractional zoom drops to the whole level
// below.
TEST(ProjectionTest, PixelsToMetersTruncatesTheZoom) {
    const Projection p;
    EXPECT_EQ(p.pixelsToMeters({0, 0}, 0), Vector2(-HALF, -HALF));
    EXPECT_TRUE(approxEqual(p.pixelsToMeters({256, 256}, 0), Vector2(HALF, HALF)));
    EXPECT_EQ(p.pixelsToMeters({256, 512}, 2.9), p.pixelsToMeters({256, 512}, 2));
    EXPECT_TRUE(approxEqual(p.pixelsToMeters({256, 256}, 1), Vector2(0, 0)));
}

TEST(ProjectionTest, TileBoundsCountRowsFromTheSouth) {
    const Projection p;
    const double full = 2 * HALF;
    struct Case {
        MapTileCoord coord;
        Rect bounds;
    };
    // Coordinates are column, row, zoom, and a tile is full / 2^zoom wide. Row 0 starts at -HALF
    // in the south; for {3, 5, 4} the corner lies 3 and 5 sixteenths of the map from the
    // south-west corner. The last row of the table is the easternmost column, which must end at
    // HALF.
    const Case cases[] = {
        {{0, 0, 0}, {-HALF, -HALF, full, full}},
        {{0, 0, 1}, {-HALF, -HALF, full / 2, full / 2}},
        {{1, 0, 1}, {0, -HALF, full / 2, full / 2}},
        {{0, 1, 1}, {-HALF, 0, full / 2, full / 2}},
        {{3, 5, 4}, {-HALF + 3 * full / 16, -HALF + 5 * full / 16, full / 16, full / 16}},
        {{1023, 0, 10}, {HALF - full / 1024, -HALF, full / 1024, full / 1024}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.coord.description());
        const Rect r = p.tileBounds(c.coord);
        EXPECT_NEAR(r.origin.x, c.bounds.origin.x, 1e-9);
        EXPECT_NEAR(r.origin.y, c.bounds.origin.y, 1e-9);
        EXPECT_NEAR(r.size.x, c.bounds.size.x, 1e-9);
        EXPECT_NEAR(r.size.y, c.bounds.size.y, 1e-9);

        const Vector2 center = p.tileCenter(c.coord);
        EXPECT_NEAR(center.x, r.origin.x + r.size.x / 2, 1e-9);
        EXPECT_NEAR(center.y, r.origin.y + r.size.y / 2, 1e-9);
    }
}

TEST(GlobeProjectionTest, SphereMapping) {
    const GlobeProjection p;
    const double r = EARTH_RADIUS;
    struct Case {
        LatLon ll;
        Vector3 position;
    };
    // Latitude 0, longitude 0 looks along +Z, the north pole is +Y and 90 degrees east is +X. At
    // 45, 45 the height on the axis is r * sin 45, and the remaining r * cos 45 is split again
    // between x and z, giving r / 2 each. A height of 1000 m adds 0.8 units.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, r}},          {{90, 0, 0}, {0, r, 0}},
        {{-90, 0, 0}, {0, -r, 0}},       {{0, 90, 0}, {r, 0, 0}},
        {{0, -90, 0}, {-r, 0, 0}},       {{0, 180, 0}, {0, 0, -r}},
        {{0, 0, 1000}, {0, 0, r + 0.8}}, {{45, 45, 0}, {r / 2, r * std::numbers::sqrt2 / 2, r / 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ll.lat() << "," << c.ll.lon() << "," << c.ll.height());
        const Vector3 v = p.latLonToWorldPosition(c.ll);
        EXPECT_NEAR(v.x, c.position.x, 1e-9);
        EXPECT_NEAR(v.y, c.position.y, 1e-9);
        EXPECT_NEAR(v.z, c.position.z, 1e-9);
    }
}

// The second argument is added to the radius as it is, so 2 means 2 units and not 2 m. Passing 0
// puts the point on the surface although ll has a height of its own.
TEST(GlobeProjectionTest, GivenHeightIsInWorldUnitsAndReplacesTheOwnHeight) {
    const GlobeProjection p;
    const LatLon ll(0, 0, 1000);
    EXPECT_NEAR(p.latLonToWorldPosition(ll, 0).z, EARTH_RADIUS, 1e-9);
    EXPECT_NEAR(p.latLonToWorldPosition(ll, 2).z, EARTH_RADIUS + 2, 1e-9);
    EXPECT_NEAR(p.latLonToWorldPosition(ll).z, EARTH_RADIUS + 0.8, 1e-9);
}

TEST(GlobeProjectionTest, WorldPositionToLatLonInvertsTheMapping) {
    const GlobeProjection p;
    // The cases stop short of the poles, where longitude has no defined value and could not be
    // compared.
    const LatLon cases[] = {{10, 20, 1000}, {-45, 170, 0}, {89, -179, 12000}, {0, -90, 35}, {-60, -120, 5}};
    for (const LatLon &ll : cases) {
        SCOPED_TRACE(testing::Message() << ll.lat() << "," << ll.lon() << "," << ll.height());
        const Vector3 v = p.latLonToWorldPosition(ll);
        EXPECT_NEAR(v.length(), EARTH_RADIUS + ll.scaledHeight(), 1e-9);

        const LatLon back = p.worldPositionToLatLon(v);
        EXPECT_NEAR(back.lat(), ll.lat(), 1e-9);
        EXPECT_NEAR(back.lon(), ll.lon(), 1e-9);
        // The tolerance is wider than for the scaled height because the way back divides by
        // 0.0008: an error of 1e-8 units becomes about 1e-5 m.
        EXPECT_NEAR(back.height(), ll.height(), 1e-5);
        EXPECT_NEAR(back.scaledHeight(), ll.scaledHeight(), 1e-8);
        EXPECT_DOUBLE_EQ(back.lonRad(), back.lon() * DEG2RAD);
    }
}

TEST(GlobeProjectionTest, MetersToWorldPositionIsOnTheSurface) {
    const GlobeProjection p;
    const LatLon ll(30, -60, 5000);
    // The detour over flat metres drops the height of 5000 m, hence the comparison with an
    // explicit height of 0.
    const Vector3 v = p.metersToWorldPosition(p.latLonToMeters(ll));
    EXPECT_TRUE(approxEqual(v, p.latLonToWorldPosition(ll, 0)));
    EXPECT_NEAR(v.length(), EARTH_RADIUS, 1e-9);
}

// If the calls were bound to the base class, both would return zeros. At the pole only latitude is
// checked, since longitude is arbitrary there.
TEST(GlobeProjectionTest, CallsThroughTheBaseTypeReachTheGlobe) {
    const std::shared_ptr<Projection> p = std::make_shared<GlobeProjection>();
    EXPECT_NEAR(p->latLonToWorldPosition(LatLon(0, 90)).x, EARTH_RADIUS, 1e-9);
    EXPECT_NEAR(p->worldPositionToLatLon({0, EARTH_RADIUS, 0}).lat(), 90, 1e-9);
}

} // namespace
} // namespace qz
