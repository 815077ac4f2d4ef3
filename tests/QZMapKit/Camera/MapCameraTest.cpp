/*
 * Checks the camera and its frustum: limits, field of view, picking, look-at, snapshots, culling
 * and animations. Setters change the inputs, while the eye, axes and matrices follow in
 * updateMatrices() or update(), so tests call one of these before reading them. update() also
 * fills the scene state with the time step, the dirty flag and the culling volume. A look-at needs
 * the view centre to meet the globe, so a host that replaces the matrices can turn it into a
 * no-op.
 */
#include "Camera/MapCamera.h"

#include "Map.h"
#include "Platform/QZMapDelegate.h"

#include "Math/GlobeProjection.h"
#include "Math/Math.h"

#include <cmath>
#include <gtest/gtest.h>

namespace qz {
namespace {

// A camera with no map: matrices fall back to the orbit view.
struct CameraFixture : testing::Test {
    MapCamera camera{nullptr, 800, 600};
};

TEST_F(CameraFixture, HeightAndTiltAreClamped) {
    struct Case {
        double height;
        double expectedHeight;
    };
    // The upper limit, 14031.9014, is 2.2 times 6378.137. Zero and negative heights end at 0.008,
    // just above the ground.
    const Case heights[] = {{20000, 14031.9014}, {0, 0.008}, {-5, 0.008}, {100, 100}};
    for (const Case &c : heights) {
        camera.setHeightAboveEarth(c.height);
        EXPECT_NEAR(camera.heightAboveEarth(), c.expectedHeight, 1e-9) << c.height;
    }
    // Case is reused, so its height field carries the tilt to set and expectedHeight the clamped
    // tilt.
    const Case tilts[] = {{100, 88}, {-5, 0}, {45, 45}};
    for (const Case &c : tilts) {
        camera.setTilt(c.height);
        EXPECT_EQ(camera.tilt(), c.expectedHeight) << c.height;
    }
}

TEST_F(CameraFixture, MarkerUpdateFrequencyFollowsHeight) {
    struct Case {
        double height;
        double frequency;
    };
    // Up to 6378.137 the expected values fit 10 * height / 6378.137 with a floor of 0.05: half
    // that height gives 5, while 0.008 would give about 0.0000125 and gets the floor. Just above,
    // the value jumps to 30.
    const Case cases[] = {{0.008, 0.05}, {3189.0685, 5}, {6378.137, 10}, {6378.2, 30}, {14000, 30}};
    for (const Case &c : cases) {
        camera.setHeightAboveEarth(c.height);
        camera.update(1.0 / 30);
        EXPECT_NEAR(camera.markerUpdateFrequency(), c.frequency, 1e-9) << c.height;
    }
}

TEST(MapCameraFrustumTest, FieldOfViewSpansTheShorterSide) {
    struct Case {
        double width, height, fovY, fovX;
    };
    const double sixty = 60 * DEG2RAD;
    // The 60 degrees lie along the longer side, and the other angle follows from the ratio of the
    // tangents, not of the angles: for 300x600, fovX is 2 * atan(0.577 * 0.5), about 32.2 degrees.
    const Case cases[] = {
        {300, 600, sixty, 2 * std::atan(std::tan(sixty / 2) * 0.5)},
        {600, 300, 2 * std::atan(std::tan(sixty / 2) / 2), sixty},
        {500, 500, sixty, sixty},
    };
    for (const Case &c : cases) {
        MapCameraFrustum frustum(Vector2(c.width, c.height));
        frustum.update();
        EXPECT_NEAR(frustum.fovY(), c.fovY, 1e-12) << c.width << "x" << c.height;
        EXPECT_NEAR(frustum.fovX(), c.fovX, 1e-12) << c.width << "x" << c.height;
        EXPECT_NEAR(frustum.right() - frustum.left(), 2 * frustum.near() * std::tan(c.fovX / 2), 1e-12);
    }
}

TEST(MapCameraFrustumTest, ZeroViewportBecomesOnePoint) {
    MapCameraFrustum frustum(Vector2(0, 0));
    EXPECT_EQ(frustum.viewportSize(), Vector2(1, 1));
    EXPECT_EQ(frustum.aspectRatio(), 1);
    // NaN compares false with every number, so a plain "below 1" test would let it through; it
    // must become 1 like the negative height.
    frustum.setViewportSize(Vector2(std::nan(""), -3));
    EXPECT_EQ(frustum.viewportSize(), Vector2(1, 1));
}

TEST(MapCameraFrustumTest, NearAndFarMarkDirtyOnlyOnChange) {
    MapCameraFrustum frustum(Vector2(400, 300));
    frustum.update();
    // The imposed matrix acts as a marker: a rebuild would overwrite it, so its survival proves
    // there was none. The update() above first uses up the new frustum's dirty state.
    Matrix4 imposed = Matrix4::fromScale(Vector3(2, 2, 2));
    frustum.setProjectionMatrix(imposed);
    frustum.setNear(frustum.near());
    frustum.update();
    EXPECT_EQ(frustum.projectionMatrix(), imposed) << "unchanged near must not rebuild";
    frustum.setNear(0.5);
    frustum.update();
    EXPECT_EQ(frustum.projectionMatrix(),
              Matrix4::perspective(frustum.fovY(), 4.0 / 3.0, 0.5, frustum.far()));
}

TEST(MapCameraFrustumTest, CullingVolumePlanesPointInwards) {
    MapCameraFrustum frustum(Vector2(400, 400));
    // From z = 10 looking along -Z, the origin is 10 units ahead. There the square view reaches 10
    // * tan(30 degrees), about 5.8, to either side, so points 20 units off the axis are outside.
    const Vector3 eye(0, 0, 10);
    CullingVolume volume = frustum.computeCullingVolume(eye, Vector3(0, 0, -1), Vector3(0, 1, 0));
    ASSERT_EQ(volume.planes.size(), 6u);
    EXPECT_TRUE(volume.occluders.empty());
    const Vector3 ahead(0, 0, 0);
    for (const Plane &plane : volume.planes)
        EXPECT_GT(plane.normal.dot(ahead) + plane.distance, 0);
    // Near, far, left, right, bottom, top: a point just beyond each side fails its own plane.
    const Vector3 outside[] = {{0, 0, 10}, {0, 0, -30000}, {-20, 0, 0}, {20, 0, 0}, {0, -20, 0}, {0, 20, 0}};
    for (std::size_t i = 0; i < 6; ++i) {
        const Plane &plane = volume.planes[i];
        EXPECT_LT(plane.normal.dot(outside[i]) + plane.distance, 0) << "plane " << i;
    }
}

TEST_F(CameraFixture, PickingHitsTheGlobeOnTheLineToTheEye) {
    camera.setHeightAboveEarth(1000);
    camera.updateMatrices();
    const auto centre = camera.cartesianAtViewportPoint(Vector2(0.5, 0.5));
    ASSERT_TRUE(centre.has_value());
    EXPECT_NEAR(centre->length(), EARTH_RADIUS, 1e-6);
    // The dot product of unit vectors is 1 for equal directions, so this is the near hit; the far
    // one would give -1.
    EXPECT_NEAR(centre->normalized().dot(camera.eye().normalized()), 1, 1e-12);
    EXPECT_NEAR((camera.eye() - *centre).length(), 1000, 1e-6);
    // From far away the corners of the view look past the globe.
    camera.setHeightAboveEarth(14000);
    camera.updateMatrices();
    // Seen from 14000 up, the globe reaches asin(6378 / 20378), about 18 degrees, from the centre
    // line. A corner ray of the 800 by 600 view leaves at about 36 degrees, so it misses and the
    // result is empty.
    EXPECT_FALSE(camera.cartesianAtViewportPoint(Vector2(0, 0)).has_value());
}

TEST_F(CameraFixture, ScreenPointOfThePickedPointIsTheViewportPoint) {
    camera.setHeightAboveEarth(3000);
    camera.setTilt(30);
    camera.updateMatrices();
    // Off-centre points and a tilt expose a swapped or mirrored axis: (0.3, 0.6) must come back as
    // (240, 360), with y running the same way in both systems.
    const Vector2 points[] = {{0.5, 0.5}, {0.3, 0.6}, {0.7, 0.8}};
    for (const Vector2 &p : points) {
        const auto world = camera.cartesianAtViewportPoint(p);
        ASSERT_TRUE(world.has_value());
        const Vector2 screen = camera.convertWorldPointToScreenPoint(*world);
        EXPECT_NEAR(screen.x, p.x * 800, 1e-4);
        EXPECT_NEAR(screen.y, p.y * 600, 1e-4);
    }
}

TEST_F(CameraFixture, LookAtBringsThePlaceUnderTheCentre) {
    struct Case {
        double lat, lon, height;
    };
    const Case cases[] = {
        {40.830437, -28.828125, 3 * EARTH_RADIUS}, {-33.9, 151.2, 500}, {0, 180, 20}, {89, 10, 50}};
    for (const Case &c : cases) {
        camera.lookAt(LatLon(c.lat, c.lon, c.height));
        camera.updateMatrices();
        const LatLon centre = camera.cartographicPosition();
        EXPECT_NEAR(centre.lat(), c.lat, 1e-6);
        // The cosine lets 180 and -180 count as the same longitude, since a difference of 360
        // degrees gives 1. A tolerance of 1e-9 allows about 0.0026 degrees here.
        EXPECT_NEAR(std::cos((centre.lon() - c.lon) * DEG2RAD), 1, 1e-9);
        EXPECT_NEAR(camera.heightAboveEarth(), Math::clamp(c.height, 0.008, 14031.9014), 1e-9);
    }
}

TEST_F(CameraFixture, LookAtTheAntipodeOfTheCentre) {
    struct Case {
        LatLon from, to;
    };
    // Between opposite directions the cross product is zero and yields no rotation axis, so one
    // has to be chosen. The second case is 1e-7 degrees short of that: its cross product is about
    // 1.7e-9 long, while the dot product already rounds to -1.
    const Case cases[] = {
        {LatLon(0, 0, 2000), LatLon(0, 180, 2000)},
        {LatLon(0, 0, 2000), LatLon(0, 179.9999999, 2000)},
        {LatLon(40.830437, -28.828125, 2000), LatLon(-40.830437, 151.171875, 2000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.lat() << ", " << c.to.lon());
        camera.lookAt(c.from);
        camera.lookAt(c.to);
        // A second look-at works only from a sound rotation.
        camera.lookAt(c.from);
        camera.lookAt(c.to);
        camera.updateMatrices();
        const Quaternion rot = camera.transform()->rot();
        ASSERT_TRUE(std::isfinite(rot.x) && std::isfinite(rot.y) && std::isfinite(rot.z) &&
                    std::isfinite(rot.w));
        const LatLon centre = camera.cartographicPosition();
        EXPECT_NEAR(centre.lat(), c.to.lat(), 1e-6);
        EXPECT_NEAR(std::cos((centre.lon() - c.to.lon()) * DEG2RAD), 1, 1e-9);
    }
}

// A host that points the camera away from the globe, out into space.
struct LookingAwayDelegate : QZMapDelegate {
    void willUpdateCamera(MapCamera &camera) override {
        // The target eye * 2 is on the same line from the globe's centre but farther out, so the
        // view ray starts outside the sphere and leads away from it.
        const Vector3 eye(0, 0, EARTH_RADIUS + 1000);
        camera.setViewMatrix(Matrix4::lookAt(eye, eye * 2, Vector3(0, 1, 0)));
        camera.setModelMatrix(Matrix4::identity());
    }
};

TEST(MapCameraLookAtTest, DoesNothingWhenTheCentreMissesTheGlobe) {
    auto delegate = std::make_shared<LookingAwayDelegate>();
    Map map(delegate, 800, 600);
    MapCamera &camera = map.camera();
    camera.setHeightAboveEarth(2000);
    camera.updateMatrices();
    ASSERT_FALSE(camera.cartesianAtViewportPoint(Vector2(0.5, 0.5)).has_value());
    EXPECT_EQ(camera.cartographicPosition(), LatLon(0, 0, 0));
    const Quaternion before = camera.transform()->rot();
    camera.lookAt(LatLon(10, 10, 100));
    // Without a centre to turn from, lookAt() must leave both parts alone: the rotation is
    // compared exactly, and the height stays 2000 instead of becoming 100.
    EXPECT_EQ(camera.transform()->rot(), before);
    EXPECT_EQ(camera.heightAboveEarth(), 2000);
}

TEST_F(CameraFixture, SnapshotRoundTrip) {
    camera.lookAt(LatLon(48.85, 2.35, 800));
    camera.setTilt(20);
    camera.updateMatrices();
    const MapCameraState state = camera.snapshot();
    EXPECT_NE(state.transform, camera.transform()) << "a snapshot copies the transform";

    camera.lookAt(LatLon(-10, 100, 5000));
    camera.setTilt(60);
    camera.updateMatrices();
    camera.restoreSnapshot(state);

    // Both now hold one object, so turning camera.transform() after a restore also turns the
    // transform inside the state, which matters if that state is restored again.
    EXPECT_EQ(camera.transform(), state.transform) << "restoring shares the snapshot's transform";
    EXPECT_EQ(camera.heightAboveEarth(), 800);
    EXPECT_EQ(camera.tilt(), 20);
    // The dirty mark makes update(0) rebuild the matrices from the restored transform, height and
    // tilt, and the result must match the saved ones.
    EXPECT_TRUE(camera.dirtyMatrices());
    camera.update(0);
    EXPECT_TRUE(approxEqual(camera.viewMatrix(), state.viewMatrix));
    EXPECT_TRUE(approxEqual(camera.modelMatrix(), state.modelMatrix));
    EXPECT_TRUE(approxEqual(camera.eye(), state.eye));
}

TEST_F(CameraFixture, UpdateBuildsSceneStateAndRebuildsOnlyWhenDirty) {
    EXPECT_FALSE(camera.sceneState().has_value());
    camera.update(0.5);
    ASSERT_TRUE(camera.sceneState().has_value());
    EXPECT_TRUE(camera.sceneState()->cameraDirty);
    EXPECT_EQ(camera.sceneState()->camera, &camera);
    EXPECT_EQ(camera.sceneState()->deltaTime, 0.5);
    EXPECT_EQ(camera.sceneState()->cullingVolume.planes.size(), 6u);
    ASSERT_EQ(camera.sceneState()->cullingVolume.occluders.size(), 1u);
    EXPECT_EQ(camera.sceneState()->cullingVolume.occluders[0].radius, EARTH_RADIUS);
    camera.update(0.5);
    EXPECT_FALSE(camera.sceneState()->cameraDirty);
}

TEST_F(CameraFixture, CullingVolumeSeesTheNearSideOnly) {
    camera.setHeightAboveEarth(1000);
    camera.update(0);
    const CullingVolume &volume = camera.sceneState()->cullingVolume;
    const Vector3 below = camera.eye().normalized() * EARTH_RADIUS;
    EXPECT_TRUE(volume.isVisible(BoundingSphere(below, 1)));
    // The opposite surface point lies straight ahead on the centre line, so no side plane rejects
    // it; the globe in between has to hide it.
    EXPECT_FALSE(volume.isVisible(BoundingSphere(-below, 1)));
}

struct CountingAnimation : MapCameraAnimation {
    bool isCancellable = true;
    int updates = 0;
    int cancels = 0;
    bool cancellable() const override { return isCancellable; }
    bool overridesCameraUpdates() const override { return false; }
    void update(MapCamera &camera, double, double) override {
        ++updates;
        camera.transform()->rotate(Vector3(0, 1, 0), 0.01);
    }
    void willCancel(MapCamera &) override { ++cancels; }
};

TEST_F(CameraFixture, AnimationRunsEveryFrameAndCancelsByItsRules) {
    auto animation = std::make_shared<CountingAnimation>();
    camera.setAnimation(animation);
    camera.update(0);
    camera.update(0);
    EXPECT_EQ(animation->updates, 2);
    EXPECT_TRUE(camera.sceneState()->cameraDirty) << "an animation rebuilds the matrices every frame";

    animation->isCancellable = false;
    // The argument is a force flag: with false the animation's own cancellable() decides, with
    // true it cannot refuse. willCancel() comes once, when the animation is dropped, and a cancel
    // with none attached does nothing.
    camera.cancelAnimation(false);
    EXPECT_EQ(camera.animation(), animation);
    EXPECT_EQ(animation->cancels, 0);
    camera.cancelAnimation(true);
    EXPECT_EQ(camera.animation(), nullptr);
    EXPECT_EQ(animation->cancels, 1);
    camera.cancelAnimation(true);
    EXPECT_EQ(animation->cancels, 1);
}

TEST_F(CameraFixture, AxesAndHeadingNorthOfTheOrbitView) {
    camera.lookAt(LatLon(0, 0, 1000));
    camera.updateMatrices();
    // Looking straight down at (0, 0): forward is -Z, screen up is north (+Y), right is east (+X).
    EXPECT_TRUE(approxEqual(camera.forward(), Vector3(0, 0, -1)));
    EXPECT_TRUE(approxEqual(camera.up(), Vector3(0, 1, 0)));
    EXPECT_TRUE(approxEqual(camera.right(), Vector3(1, 0, 0)));
    // With north up on the screen the heading is -pi/2, not 0, so callers must allow for that
    // quarter turn.
    EXPECT_NEAR(camera.headingNorth(), -Math::halfPi, 1e-9);
}

} // namespace
} // namespace qz
