/*
 * Checks a geographic position that stores degrees and metres together with derived radians and a
 * scaled height, and the great-circle calculations built on it. The ordinary setters refresh the
 * derived values, while the raw setters can leave the two sets out of step, and equality looks
 * only at the degrees and the height. Distances are in metres on a sphere. Bearings come out in
 * degrees, but the destination calculation takes its heading in radians.
 */
#include "Math/LatLon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qz {
namespace {

TEST(LatLonTest, ConstructorAndSettersKeepTheDerivedFields) {
    LatLon ll(10, -20, 1000);
    EXPECT_DOUBLE_EQ(ll.latRad(), 10 * DEG2RAD);
    EXPECT_DOUBLE_EQ(ll.lonRad(), -20 * DEG2RAD);
    // The scaled height is 0.0008 per metre: 1000 gives 0.8, and 2000 below gives 1.6.
    EXPECT_DOUBLE_EQ(ll.scaledHeight(), 0.8);

    ll.setLat(45);
    ll.setLon(90);
    ll.setHeight(2000);
    EXPECT_DOUBLE_EQ(ll.latRad(), std::numbers::pi / 4);
    EXPECT_DOUBLE_EQ(ll.lonRad(), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(ll.scaledHeight(), 1.6);

    EXPECT_EQ(LatLon(1, 2).height(), 0);
    EXPECT_EQ(LatLon().lat(), 0);
}

TEST(LatLonTest, RawSettersStoreOnlyTheirOwnField) {
    LatLon ll(10, 20, 1000);
    // These write a derived field without converting back, so the position in degrees stays as it
    // was. A later reader of the radians sees the new value.
    ll.setLatRad(1);
    ll.setLonRad(2);
    ll.setScaledHeight(3);
    EXPECT_EQ(ll.lat(), 10);
    EXPECT_EQ(ll.lon(), 20);
    EXPECT_EQ(ll.height(), 1000);
    EXPECT_EQ(ll.latRad(), 1);
    EXPECT_EQ(ll.lonRad(), 2);
    EXPECT_EQ(ll.scaledHeight(), 3);
}

TEST(LatLonTest, EqualityIgnoresTheDerivedFields) {
    LatLon a(10, 20, 30);
    LatLon b(10, 20, 30);
    // Makes the derived fields of b disagree with its degrees and height, which the comparison
    // must not notice.
    b.setLatRad(0);
    b.setScaledHeight(0);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, LatLon(10, 20, 31));
    EXPECT_NE(a, LatLon(10, 21, 30));
    EXPECT_NE(a, LatLon(11, 20, 30));
}

TEST(LatLonTest, DistanceFrom) {
    struct Case {
        LatLon from, to;
        double metres;
    };
    // One degree is 6378137 * pi / 180 = 111319.49 metres. The pair at longitudes 179.5 and -179.5
    // is also one degree apart across the date line, not 359.
    const Case cases[] = {
        {{0, 0}, {0, 1}, 111319.49},
        {{0, 0}, {1, 0}, 111319.49},
        {{12.5, 33}, {12.5, 33}, 0},
        {{0, 0}, {0, 90}, EARTH_RADIUS_UNSCALED * std::numbers::pi / 2},
        {{0, 179.5}, {0, -179.5}, 111319.49},
        {{51.4775, -0.4614}, {40.6398, -73.7789}, 5545649.0}, // London Heathrow to New York JFK
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from.lat() << "," << c.from.lon() << " -> " << c.to.lat() << "," << c.to.lon());
        EXPECT_NEAR(c.from.distanceFrom(c.to), c.metres, 1.0);
        EXPECT_NEAR(c.to.distanceFrom(c.from), c.metres, 1.0);
    }
}

TEST(LatLonTest, HeadingToFaceCoordinate) {
    struct Case {
        LatLon from, to;
        double heading;
    };
    // West is -90, not 270, so results are signed. Bearings are those at the start of a great
    // circle: from (60, 0) to (60, 10) the path first bends north, by about half of 10 * sin(60°),
    // or 4.33 degrees, giving 85.67 instead of 90.
    const Case cases[] = {
        {{0, 0}, {1, 0}, 0},        {{0, 0}, {0, 1}, 90},     {{0, 0}, {-1, 0}, 180},
        {{0, 0}, {0, -1}, -90},     {{0, 0}, {1, 1}, 44.996}, {{0, 179}, {0, -179}, 90},
        {{60, 0}, {60, 10}, 85.67},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from.lat() << "," << c.from.lon() << " -> " << c.to.lat() << "," << c.to.lon());
        EXPECT_NEAR(c.from.headingToFaceCoordinate(c.to), c.heading, 1e-2);
    }
}

TEST(LatLonTest, CoordinateWithHeadingAndDistanceFrom) {
    // The length in metres of one degree along a great circle, so the expected coordinates come
    // out as whole degrees.
    const double oneDegree = EARTH_RADIUS_UNSCALED * DEG2RAD;
    struct Case {
        LatLon from;
        double heading, distance;
        LatLon expected;
    };
    const Case cases[] = {
        {{0, 0, 500}, 0, oneDegree, {1, 0, 500}},
        {{0, 0, 500}, std::numbers::pi / 2, oneDegree, {0, 1, 500}},
        {{0, 0, 500}, std::numbers::pi, oneDegree, {-1, 0, 500}},
        {{0, 0, 500}, -std::numbers::pi / 2, 10 * oneDegree, {0, -10, 500}},
        {{45, 7, 0}, 1.0, 0, {45, 7, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "heading " << c.heading << " distance " << c.distance);
        const LatLon r = c.from.coordinateWithHeadingAndDistanceFrom(c.heading, c.distance);
        EXPECT_NEAR(r.lat(), c.expected.lat(), 1e-9);
        EXPECT_NEAR(r.lon(), c.expected.lon(), 1e-9);
        // The height of the starting point is carried over unchanged.
        EXPECT_EQ(r.height(), c.expected.height());
        // The result must have its radians in step with its degrees, as if it had been set
        // normally.
        EXPECT_DOUBLE_EQ(r.latRad(), r.lat() * DEG2RAD);
    }
}

TEST(LatLonTest, DestinationAndBearingAgree) {
    const LatLon start(48.35, 11.78, 0);
    const LatLon end = start.coordinateWithHeadingAndDistanceFrom(1.2, 750000);
    EXPECT_NEAR(start.distanceFrom(end), 750000, 1e-3);
    // The bearing is converted back to radians to match the 1.2 passed in.
    EXPECT_NEAR(start.headingToFaceCoordinate(end) * DEG2RAD, 1.2, 1e-9);
}

TEST(LatLonTest, InterpolateEndsAndMidpoint) {
    const LatLon a(10, 20, 100);
    const LatLon b(-30, 60, 900);

    const LatLon start = a.interpolate(b, 0);
    EXPECT_NEAR(start.lat(), 10, 1e-9);
    EXPECT_NEAR(start.lon(), 20, 1e-9);
    EXPECT_EQ(start.height(), 100);

    const LatLon end = a.interpolate(b, 1);
    EXPECT_NEAR(end.lat(), -30, 1e-9);
    EXPECT_NEAR(end.lon(), 60, 1e-9);
    // Height is not interpolated: even at t = 1 the result keeps the 100 of the starting point,
    // not the 900 of the other.
    EXPECT_EQ(end.height(), 100);

    // The midpoint of a great circle is equally far from both ends, and half the way.
    const LatLon mid = a.interpolate(b, 0.5);
    EXPECT_NEAR(mid.distanceFrom(a), mid.distanceFrom(b), 1e-3);
    EXPECT_NEAR(mid.distanceFrom(a), a.distanceFrom(b) / 2, 1e-3);

    const LatLon equatorMid = LatLon(0, 0).interpolate(LatLon(0, 90), 0.5);
    EXPECT_NEAR(equatorMid.lat(), 0, 1e-12);
    EXPECT_NEAR(equatorMid.lon(), 45, 1e-12);
}

// Equal positions span an angle of zero, and great-circle weights divide by its sine, so this case
// needs its own path. It returns the other point whole, so the height is 900 even at t = 0, where
// distinct positions would keep 100. The comparison includes height and would catch a change.
TEST(LatLonTest, InterpolateBetweenEqualPositionsReturnsOther) {
    const LatLon a(10, 20, 100);
    const LatLon b(10, 20, 900);
    for (const double t : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(t);
        const LatLon r = a.interpolate(b, t);
        EXPECT_EQ(r, b);
    }
}

} // namespace
} // namespace qz
