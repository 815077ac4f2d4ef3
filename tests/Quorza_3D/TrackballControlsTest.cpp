#include "TrackballControls.h"

#include "Camera/MapCamera.h"
#include "Map.h"
#include "Math/Constants.h"
#include "Math/Matrix4.h"
#include "Renderer/Model/Marker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quorza {
namespace {

constexpr double PI = std::numbers::pi;

// An aircraft at 10 km over (0, 0) on +Z, nose north (+Y), wings along X, with a bounding radius
// of 1 world unit, and a camera of its own well above the ground.
struct TrackballFixture : testing::Test {
    qz::MapCamera camera{nullptr, 800, 600};
    qz::Map map{{}, 800, 600};
    std::shared_ptr<qz::Marker> marker =
        std::make_shared<qz::Marker>(map, qz::ModelSet(), "abc123", qz::LatLon(0, 0, 10000));
    TrackballControls controls{camera, [] {
                                   return qz::Vector2(800, 600);
                               }};
    const qz::Vector3 position{0, 0, qz::EARTH_RADIUS + 8};

    TrackballFixture() {
        marker->transform()->setPos(position);
        // Forward (-Z of the model) turned onto +Y.
        marker->transform()->setRot(qz::Quaternion::fromAxisAngle({1, 0, 0, PI / 2}));
        marker->setBoundingSphere({position, 1});
        camera.setEye({0, 0, 2 * qz::EARTH_RADIUS});
        controls.marker = marker;
    }

    // The camera's eye in world space from the view matrix update() installed.
    qz::Vector3 eye() const {
        const qz::Matrix4 inverse = camera.modelMatrix().inverse();
        return {inverse.m41, inverse.m42, inverse.m43};
    }
};

TEST_F(TrackballFixture, PlacesTheCameraBehindTheAircraftLookingAtIt) {
    controls.spherical = {0, 0, 0};
    controls.sphericalDelta = {0, 0, 0};
    controls.radius = 2;
    controls.update();
    // Twice the bounding radius times the distance factor behind the nose.
    const qz::Vector3 expected = position - qz::Vector3(0, 4, 0);
    EXPECT_NEAR(eye().distance(expected), 0, 1e-6);
    // Looking at the aircraft with the local vertical up.
    const qz::Vector3 inView = camera.modelMatrix() * position;
    EXPECT_NEAR(inView.x, 0, 1e-9);
    EXPECT_NEAR(inView.y, 0, 1e-9);
    EXPECT_NEAR(inView.z, -4, 1e-9);

    // A quarter turn about the aircraft's up axis brings the camera off its wing.
    controls.spherical = {0, PI / 2, 0};
    controls.update();
    EXPECT_NEAR(std::abs(eye().x - position.x), 4, 1e-6);
    EXPECT_NEAR(eye().y, position.y, 1e-6);
}

TEST_F(TrackballFixture, RadiusIsClampedAtTheNextUpdate) {
    struct Case {
        double pinchedTo;
        double expected;
    };
    for (const Case &c : {Case{0.1, 0.5}, Case{2, 2}, Case{20, 8}}) {
        controls.radius = c.pinchedTo;
        controls.update();
        EXPECT_DOUBLE_EQ(controls.radius, c.expected) << c.pinchedTo;
    }
    // Spreading the fingers (or a wheel notch away) brings the camera closer.
    controls.radius = 2;
    controls.handlePinch(2);
    EXPECT_DOUBLE_EQ(controls.radius, 1);
    controls.handleWheel(1);
    EXPECT_LT(controls.radius, 1);
    for (double nonsense : {0.0, -1.0, std::nan("")}) {
        controls.handlePinch(nonsense);
        EXPECT_TRUE(std::isfinite(controls.radius) && controls.radius > 0);
    }
}

TEST_F(TrackballFixture, DragsBecomeAngularVelocityScaledByTheView) {
    struct Case {
        qz::Vector2 from, to;
        double phi, theta;
    };
    const Case cases[] = {
        // The full view height downwards adds rotationSpeed × 2π to phi.
        {{400, 0}, {400, 600}, 0.175 * 2 * PI, 0},
        {{400, 600}, {400, 0}, -0.175 * 2 * PI, 0},
        // Half the view width to the right.
        {{0, 300}, {400, 300}, 0, 0.175 * PI},
        {{100, 100}, {100, 100}, 0, 0},
    };
    for (const Case &c : cases) {
        controls.sphericalDelta = {0, 0, 0};
        controls.lastTouchPosition = c.from;
        controls.handleDrag(c.to);
        EXPECT_NEAR(controls.sphericalDelta.phi, c.phi, 1e-12);
        EXPECT_NEAR(controls.sphericalDelta.theta, c.theta, 1e-12);
        EXPECT_EQ(controls.lastTouchPosition, c.to);
    }
}

TEST_F(TrackballFixture, VelocityDiesAwayByTheDampingEveryFrame) {
    controls.spherical = {0, 0, 0};
    controls.sphericalDelta = {-0.1, 0.2, 0};
    double phi = 0, theta = 0;
    for (int frame = 1; frame <= 10; ++frame) {
        phi += -0.1 * std::pow(0.8, frame - 1);
        theta += 0.2 * std::pow(0.8, frame - 1);
        controls.update();
        EXPECT_NEAR(controls.sphericalDelta.phi, -0.1 * std::pow(0.8, frame), 1e-12);
        EXPECT_NEAR(controls.sphericalDelta.theta, 0.2 * std::pow(0.8, frame), 1e-12);
        EXPECT_NEAR(controls.spherical.phi, phi, 1e-12);
        EXPECT_NEAR(controls.spherical.theta, theta, 1e-12);
    }
}

TEST_F(TrackballFixture, KeepsTheCameraAboveTheGround) {
    struct Case {
        double eyeRadii;
        double phiVelocity;
        double expectedPhi, expectedVelocity;
    };
    const Case cases[] = {
        // At the ground and swinging down: held just above.
        {1.00001, 0.1, -0.005, 0},
        {1.00001, 0, -0.005, 0},
        // Swinging up again is allowed.
        {1.00001, -0.1, 0.3 - 0.1, -0.1 * 0.8},
        {1.1, 0.1, 0.3 + 0.1, 0.1 * 0.8},
    };
    for (const Case &c : cases) {
        camera.setEye({0, 0, qz::EARTH_RADIUS * c.eyeRadii});
        controls.spherical = {0.3, 0, 0};
        controls.sphericalDelta = {c.phiVelocity, 0, 0};
        controls.update();
        EXPECT_NEAR(controls.spherical.phi, c.expectedPhi, 1e-12) << c.eyeRadii << " " << c.phiVelocity;
        EXPECT_NEAR(controls.sphericalDelta.phi, c.expectedVelocity, 1e-12);
    }
}

TEST_F(TrackballFixture, AnAircraftThatLeftTheFeedStopsTheControl) {
    const qz::Matrix4 before = camera.modelMatrix();
    marker.reset();
    controls.sphericalDelta = {0.1, 0.1, 0};
    controls.update();
    EXPECT_EQ(camera.modelMatrix(), before);
    EXPECT_DOUBLE_EQ(controls.sphericalDelta.phi, 0.1);
}

} // namespace
} // namespace quorza
