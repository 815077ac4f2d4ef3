/*
 * Checks how a marker derives its rotation, on-screen size and level of detail from its own
 * settings and the camera. The markers are plain locals that never join the manager, so the tests
 * call update themselves. Camera state comes first: `look` sets the camera and runs a frame, and
 * only then can `placeAhead` position a marker from the eye and update it.
 */
#include "Renderer/Model/Marker.h"

#include "Renderer/GPUMapFixture.h"
#include "Renderer/Model/BatchedModel.h"

#include <cmath>
#include <numbers>

namespace qz {
namespace {

constexpr double DEG = std::numbers::pi / 180;

// `minLODDistance` is the distance from which the model applies when it is used as a level of
// detail.
std::shared_ptr<BatchedModel> testModel(Map &map, double minLODDistance = 0) {
    return std::make_shared<BatchedModel>("TestModel", "obj", "TestModel_Diffuse", std::nullopt, std::nullopt,
                                          map, false, minLODDistance);
}

class MarkerTest : public GPUMapFixture {
protected:
    void SetUp() override { look(2000, 0); }
    // The camera over (0, 0) at `height` world units; the frame's scene state built.
    void look(double height, double tilt) {
        snapshotter().setCamera({LatLon(0, 0), height, tilt, 0});
        map().update(1.0 / 30);
    }
    // Moves the marker `distance` world units in front of the eye and updates it.
    void placeAhead(Marker &marker, double distance) {
        const MapCamera &camera = map().camera();
        // Placed on the view axis, so the marker's distance from the eye is exactly `distance`
        // whatever the tilt.
        marker.transform()->setPos(camera.eye() + camera.forward() * distance);
        marker.setPositionNeedsUpdate(true);
        marker.update(false);
    }
};

TEST_F(MarkerTest, TurnsRelativeToTheLocalHorizon) {
    // At (0, 0): east is +X, north +Y, up +Z.
    struct Case {
        double yaw, pitch, roll;
        Vector3 nose, rightWing;
    };
    const double c = std::cos(30 * DEG), s = std::sin(30 * DEG);
    // Yaw turns clockwise seen from above, like a compass heading: at 90 the nose goes from north
    // to east and the right wing from east to south. Positive pitch lifts the nose, and a roll of
    // 90 points the right wing straight down. The last case shows that pitch acts about the
    // already yawed wing.
    const Case cases[] = {
        {0, 0, 0, {0, 1, 0}, {1, 0, 0}},    {90, 0, 0, {1, 0, 0}, {0, -1, 0}},
        {0, 30, 0, {0, c, s}, {1, 0, 0}},   {0, 0, 90, {0, 1, 0}, {0, 0, -1}},
        {90, 30, 0, {c, 0, s}, {0, -1, 0}},
    };
    for (const Case &k : cases) {
        Marker marker(map(), ModelSet{}, "m", LatLon(0, 0, 1000));
        marker.setYaw(k.yaw * DEG);
        marker.setPitch(k.pitch * DEG);
        marker.setRoll(k.roll * DEG);
        EXPECT_FALSE(marker.update(false)) << "the base marker never moves itself";
        const Quaternion rot = marker.transform()->rot();
        // In the model's own axes the nose is -Z and the right wing +X.
        EXPECT_LT((rot * Vector3(0, 0, -1) - k.nose).length(), 1e-9)
            << k.yaw << " " << k.pitch << " " << k.roll;
        EXPECT_LT((rot * Vector3(1, 0, 0) - k.rightWing).length(), 1e-9)
            << k.yaw << " " << k.pitch << " " << k.roll;
        EXPECT_FALSE(marker.rotationNeedsUpdate());
        EXPECT_FALSE(marker.positionNeedsUpdate());
    }
}

TEST_F(MarkerTest, KeepsAMinimumSizeOnScreen) {
    struct Case {
        double height, tilt, distance;
        // Points; none where the model is larger than the minimum and keeps its natural size.
        std::optional<double> diameter;
    };
    // The minimum falls from 40 points nearby to 20 far away. At 500 it is 4/9 of the way, 200/9 +
    // 80/9, or about 31.1. The last case comes to about 0.0098 points, yet the model is still
    // enlarged from its natural size.
    const Case cases[] = {
        {2000, 0, 50, 40},
        {2000, 0, 500, 40 * 5.0 / 9 + 20 * 4.0 / 9},
        {2000, 0, 5000, 20},
        {2000, 0, 0.004, std::nullopt},
        // Low and fully tilted: far markers may shrink almost to nothing.
        {0.1, 88, 500, 20 * 0.1 / 204.100384},
    };
    auto model = testModel(map());
    for (const Case &c : cases) {
        look(c.height, c.tilt);
        Marker marker(map(), ModelSet(model, {}), "m", LatLon(0, 0));
        placeAhead(marker, c.distance);
        const double k = marker.transform()->scale().x / marker.initialScale();
        // The bounding sphere has to grow with the drawn size, since picking measures against it.
        EXPECT_NEAR(marker.boundingSphere().radius, k * marker.initialRadius(), 1e-12);
        if (c.diameter) {
            EXPECT_NEAR(marker.diameterInPixels(), *c.diameter, 1e-9) << c.distance;
            EXPECT_GT(k, 1) << c.distance;
        } else {
            EXPECT_EQ(k, 1) << c.distance;
            EXPECT_GT(marker.diameterInPixels(), 40);
        }
    }
}

TEST_F(MarkerTest, PicksTheLevelOfDetailByDistance) {
    auto base = testModel(map());
    const std::vector<std::shared_ptr<Model>> lods = {testModel(map(), 0), testModel(map(), 50),
                                                      testModel(map(), 200)};
    struct Case {
        std::vector<std::shared_ptr<Model>> lods;
        double distance;
        std::shared_ptr<Model> expected;
    };
    // The levels start at 0, 50 and 200, and the furthest start already reached wins: 120 is past
    // 50 but short of 200, so it takes the second. With a single level starting at 30, distance 10
    // reaches none and falls back to the base model.
    const Case cases[] = {
        {lods, 10, lods[0]},
        {lods, 120, lods[1]},
        {lods, 250, lods[2]},
        {{testModel(map(), 30)}, 10, base},
    };
    for (const Case &c : cases) {
        Marker marker(map(), ModelSet(base, c.lods), "m", LatLon(0, 0));
        EXPECT_EQ(marker.currentLODModel(), c.lods.back()) << "the coarsest until the first update";
        placeAhead(marker, c.distance);
        // Compares pointers, which matters because these models share one name and would be equal
        // as Model values.
        EXPECT_EQ(marker.currentLODModel(), c.expected) << c.distance;
    }
}

} // namespace
} // namespace qz
