/*
 * Checks the camera flights behind the 2D/3D switch: a flat view gets an orbit around its centre,
 * a tilted one a turn back to north and level. The flight is created from the camera's present
 * state, handed to the camera, and then moved on by map updates of a thirtieth of a second.
 */
#include "CameraFlights.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraOrbitAnimation.h"
#include "Camera/MapCameraReorientAnimation.h"
#include "Map.h"
#include "Math/Constants.h"
#include "Platform/QZMapDelegate.h"

#include <gtest/gtest.h>
#include <numbers>

namespace quorza {
namespace {

constexpr double FRAME = 1.0 / 30;

// Puts the camera's tilt and heading into effect on each update, but stands aside while an
// animation sets the camera itself, so that the two do not overwrite each other.
struct OrbitHost : qz::QZMapDelegate {
    void willUpdateCamera(qz::MapCamera &camera) override {
        const auto &animation = camera.animation();
        if (!animation || !animation->overridesCameraUpdates())
            camera.applyOrbitMatrices();
    }
};

// The main screen's 2D/3D switch over a map without GL, looking at London from low.
struct SwitchDimensionTest : testing::Test {
    // Members are built in this order: the map takes the host, and the camera reference points
    // into the map.
    std::shared_ptr<OrbitHost> host = std::make_shared<OrbitHost>();
    qz::Map map{host, 800, 600};
    qz::MapCamera &camera = map.camera();
    const double height = 0.05 * qz::EARTH_RADIUS;

    SwitchDimensionTest() {
        camera.lookAt(qz::LatLon(51.47, -0.46, height));
        map.update(FRAME);
    }

    void run(double seconds) {
        for (double t = 0; t < seconds; t += FRAME)
            map.update(FRAME);
    }
};

TEST_F(SwitchDimensionTest, AFlatViewCirclesThePointUnderItsCentreTiltingUpGradually) {
    // Taken before the flight starts, since the camera moves afterwards. The view's middle must
    // hit the globe for this to have a value.
    const qz::Vector3 centre = *camera.cartesianAtViewportPoint(qz::Vector2(0.5, 0.5));
    auto flight = CameraFlights::switchDimension(camera, false);
    auto orbit = std::dynamic_pointer_cast<qz::MapCameraOrbitAnimation>(flight);
    ASSERT_TRUE(orbit);
    EXPECT_LT((orbit->targetPoint() - centre).length(), 1e-6 * qz::EARTH_RADIUS);
    EXPECT_DOUBLE_EQ(orbit->targetTilt(), CameraFlights::THREE_D_TILT);

    camera.setAnimation(flight);
    map.update(FRAME);
    // A flight, not a jump: the first frame is still close to flat.
    EXPECT_GT(camera.tilt(), 0);
    EXPECT_LT(camera.tilt(), CameraFlights::THREE_D_TILT / 2);
    run(2);
    EXPECT_NEAR(camera.tilt(), CameraFlights::THREE_D_TILT, 1e-6);
    // Orbiting tilts the view without changing the height.
    EXPECT_NEAR(camera.heightAboveEarth(), height, 1e-6 * height);
}

TEST_F(SwitchDimensionTest, ATiltedViewTurnsNorthUpAndLevelsOut) {
    camera.setTilt(60);
    camera.setHeading(1);
    map.update(FRAME);
    auto flight = CameraFlights::switchDimension(camera, true);
    ASSERT_TRUE(std::dynamic_pointer_cast<qz::MapCameraReorientAnimation>(flight));

    camera.setAnimation(flight);
    map.update(FRAME);
    // After one frame most of the tilt must still be there, so the view does not snap flat.
    EXPECT_GT(camera.tilt(), 1);
    // Stops after 300 frames, ten seconds of flight, so an animation that does not end fails the
    // next check instead of hanging the test.
    for (int frame = 0; frame < 300 && camera.animation(); ++frame)
        map.update(FRAME);
    EXPECT_FALSE(camera.animation());
    EXPECT_NEAR(camera.tilt(), 0, 1e-6);
    // With the animation gone, one more update lets the host apply the orbit before the heading is
    // read. North up is -90 degrees, or -pi/2.
    map.update(FRAME);
    EXPECT_NEAR(camera.headingNorth(), -std::numbers::pi / 2, 1e-3);
}

} // namespace
} // namespace quorza
