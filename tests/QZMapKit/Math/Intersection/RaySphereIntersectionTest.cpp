/*
 * Checks where a ray enters and leaves a sphere, returned as multiples of the direction vector
 * rather than as lengths. Crossings behind the origin are clamped to 0, and a sphere lying wholly
 * behind it is a miss.
 */
#include "Math/Intersection/RaySphereIntersection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz {
namespace {

TEST(RaySphereIntersectionTest, Hits) {
    struct Case {
        const char *name;
        Vector3 origin, direction, center;
        double radius;
        double near, far;
    };
    // With direction (0, 0, -4) the lengths 8 and 12 become 8 / 4 = 2 and 12 / 4 = 3. From (0, 0,
    // 1) inside radius 3 the crossings are at -4 and 2, so near becomes 0. Starting on the surface
    // and leaving gives -6 and 0, still a hit with both values 0. A tangent has two equal
    // crossings.
    const Case cases[] = {
        {"from outside towards the centre", {0, 0, 10}, {0, 0, -1}, {0, 0, 0}, 2, 8, 12},
        {"direction not unit length", {0, 0, 10}, {0, 0, -4}, {0, 0, 0}, 2, 2, 3},
        {"sphere off the origin", {1, 1, 1}, {1, 0, 0}, {6, 1, 1}, 1, 4, 6},
        {"from the centre", {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, 3, 0, 3},
        {"from inside off centre", {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, 3, 0, 2},
        {"from the surface outwards", {0, 0, 3}, {0, 0, 1}, {0, 0, 0}, 3, 0, 0},
        {"tangent ahead", {3, 0, 10}, {0, 0, -1}, {0, 0, 0}, 3, 10, 10},
        {"the globe",
         {0, 0, EARTH_RADIUS + 100},
         {0, 0, -1},
         {0, 0, 0},
         EARTH_RADIUS,
         100,
         2 * EARTH_RADIUS + 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = raySphereIntersection(c.origin, c.direction, c.center, c.radius);
        ASSERT_TRUE(hit.has_value());
        EXPECT_NEAR(hit->near, c.near, 1e-9);
        EXPECT_NEAR(hit->far, c.far, 1e-9);
    }
}

TEST(RaySphereIntersectionTest, Misses) {
    struct Case {
        const char *name;
        Vector3 origin, direction, center;
        double radius;
    };
    // The ray beside the sphere passes 5 from its centre, more than the radius 3. The sphere
    // behind has crossings at -12 and -8, and the tangent behind has both at -10. A zero direction
    // has no crossing to solve for and must not end in a division by zero.
    const Case cases[] = {
        {"passes beside", {5, 0, 10}, {0, 0, -1}, {0, 0, 0}, 3},
        {"sphere behind the origin", {0, 0, 10}, {0, 0, 1}, {0, 0, 0}, 2},
        {"tangent behind", {3, 0, 10}, {0, 0, 1}, {0, 0, 0}, 3},
        {"zero direction", {0, 0, 10}, {0, 0, 0}, {0, 0, 0}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(raySphereIntersection(c.origin, c.direction, c.center, c.radius).has_value());
    }
}

} // namespace
} // namespace qz
