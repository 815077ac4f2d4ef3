/*
 * Checks visibility of bounding spheres against clipping planes and against a spherical occluder
 * such as the globe. An occluder derives its horizon from the camera position when it is built,
 * and has none when the camera is not outside it. A volume reports a sphere visible only if no
 * plane and no occluder rejects it, so a volume with neither accepts everything.
 */
#include "Math/Intersection/CullingVolume.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz {
namespace {

TEST(OccluderTest, HorizonOfACameraOutside) {
    // Camera 5 units from a sphere of radius 3: the tangent is 4 long, the classic 3-4-5 triangle.
    const Occluder o({0, 0, 0}, 3, {0, 0, 5});
    ASSERT_TRUE(o.horizonDistance.has_value());
    EXPECT_DOUBLE_EQ(*o.horizonDistance, 4);
    EXPECT_EQ(o.horizonPlaneNormal, Vector3(0, 0, -1));
    // The horizon plane lies tangent² / distance = 16 / 5 = 3.2 from the camera towards the
    // centre, at z = 1.8. The normal points the same way, from the camera to the occluder.
    EXPECT_TRUE(approxEqual(o.horizonPlanePosition, {0, 0, 5 - 16.0 / 5}));
    EXPECT_EQ(o.cameraPosition, Vector3(0, 0, 5));
    EXPECT_EQ(o.position, Vector3::zero());
    EXPECT_EQ(o.radius, 3);
}

TEST(OccluderTest, CameraInsideHasNoHorizon) {
    // The last camera is exactly on the surface, at distance 3, and counts as inside. The unset
    // vectors stay zero, so horizonDistance must be examined before they are used.
    for (const Vector3 &camera : {Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(0, 3, 0)}) {
        SCOPED_TRACE(testing::Message() << camera.x << "," << camera.y << "," << camera.z);
        const Occluder o({0, 0, 0}, 3, camera);
        EXPECT_FALSE(o.horizonDistance.has_value());
        EXPECT_EQ(o.horizonPlaneNormal, Vector3::zero());
        EXPECT_EQ(o.horizonPlanePosition, Vector3::zero());
        EXPECT_EQ(o.cameraPosition, camera);
    }
}

TEST(CullingVolumeTest, PlanesCullOnlySpheresWhollyOutside) {
    CullingVolume volume;
    // Normals point to the kept side: the first plane keeps x >= 0, the second z <= 10. A sphere
    // is culled when its signed distance is below minus its radius. At z = 11.5 that is 10 - 11.5
    // = -1.5, under -1; at z = 11 it is exactly -1, which still passes.
    volume.planes = {Plane({1, 0, 0}, 0), Plane({0, 0, -1}, 10)};
    struct Case {
        BoundingSphere sphere;
        bool visible;
    };
    const Case cases[] = {
        {{{5, 0, 0}, 1}, true},        {{{-1, 0, 0}, 1}, true}, // touching from outside
        {{{-1.0001, 0, 0}, 1}, false},                          // just outside
        {{{-0.5, 0, 0}, 1}, true},                              // straddling
        {{{5, 0, 11.5}, 1}, false},                             // outside the second plane
        {{{5, 0, 11}, 1}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sphere.center.x << "," << c.sphere.center.z);
        EXPECT_EQ(volume.isVisible(c.sphere), c.visible);
    }
    EXPECT_TRUE(CullingVolume().isVisible({{1e9, 0, 0}, 0}));
}

class GlobeHorizonTest : public testing::Test {
protected:
    // A camera 1000 world units above the surface over (0, 0).
    const Vector3 camera{0, 0, EARTH_RADIUS + 1000};
    // `camera` must be declared before this member, because members are initialised in declaration
    // order and the occluder reads it.
    CullingVolume volume{{}, {Occluder({0, 0, 0}, EARTH_RADIUS, camera)}};

    // The angle starts at +z, directly below the camera, and turns towards +x.
    static Vector3 surfacePoint(double angleFromCamera) {
        return {EARTH_RADIUS * std::sin(angleFromCamera), 0, EARTH_RADIUS * std::cos(angleFromCamera)};
    }
};

TEST_F(GlobeHorizonTest, HidesWhatLiesBeyondTheHorizon) {
    // The horizon is at acos(R / (R + 1000)), about 0.546 rad from the point below the camera.
    const double horizon = std::acos(EARTH_RADIUS / (EARTH_RADIUS + 1000));
    struct Case {
        const char *name;
        BoundingSphere sphere;
        bool visible;
    };
    // Just past the horizon, a surface point 0.01 rad further on sinks about R * 0.00005 below the
    // grazing line of sight. That is more than a radius of 0.01 but less than a radius of 1, so
    // the same position is hidden for the small sphere and visible for the larger one.
    const Case cases[] = {
        {"below the camera", {surfacePoint(0), 1}, true},
        {"well within the horizon", {surfacePoint(horizon * 0.5), 1}, true},
        // A sphere reaches past the horizon by its size: keep these small.
        {"just within the horizon", {surfacePoint(horizon - 0.01), 0.01}, true},
        {"just beyond the horizon", {surfacePoint(horizon + 0.01), 0.01}, false},
        {"large enough to reach over the horizon", {surfacePoint(horizon + 0.01), 1}, true},
        {"far side", {{0, 0, -EARTH_RADIUS}, 10}, false},
        {"inside the globe", {{0, 0, 0}, 100}, false},
        {"on the surface a quarter turn away", {{EARTH_RADIUS, 0, 0}, 1}, false},
        {"high above a point a quarter turn away", {{EARTH_RADIUS + 5000, 0, 0}, 10}, true},
        {"high above the far side", {{0, 0, -EARTH_RADIUS - 5000}, 10}, false},
        {"larger than the globe", {{0, 0, -EARTH_RADIUS}, EARTH_RADIUS}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(volume.isVisible(c.sphere), c.visible);
    }
}

TEST_F(GlobeHorizonTest, PlanesAreTestedBeforeTheOccluder) {
    volume.planes = {Plane({0, 0, -1}, EARTH_RADIUS + 500)}; // keeps only z < R + 500
    // This sphere floats between camera and globe, where the occluder hides nothing. Only the
    // plane can reject it, with signed distance 500 - 900 = -400.
    EXPECT_FALSE(volume.isVisible({{0, 0, EARTH_RADIUS + 900}, 1}));
    EXPECT_TRUE(volume.isVisible({surfacePoint(0), 1}));
}

TEST(CullingVolumeTest, CameraInsideTheGlobeCullsEverythingTestedAgainstIt) {
    const CullingVolume volume{{}, {Occluder({0, 0, 0}, EARTH_RADIUS, {0, 0, EARTH_RADIUS - 1})}};
    EXPECT_FALSE(volume.isVisible({{0, 0, EARTH_RADIUS}, 1}));
    // Even a sphere that encloses both the globe and the camera is culled, so one occluder without
    // a horizon blanks the whole volume.
    EXPECT_FALSE(volume.isVisible({{0, 0, 0}, 2 * EARTH_RADIUS}));
    EXPECT_FALSE(volume.isVisible({{0, 0, 1e6}, 1}));
}

} // namespace
} // namespace qz
