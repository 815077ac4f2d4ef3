/*
 * Installs camera animations, steps the map frame by frame and compares the camera's height, tilt,
 * rotation and centre point with values worked out by hand. The camera has one animation slot, and
 * an animation that has finished is taken out of it, so an empty slot is how the tests recognise
 * the end. A host delegate builds the view matrices during each frame. Several constructors read
 * or even change the camera, so the pose has to be set up, and a frame run, before an animation is
 * created.
 */
#include "Camera/MapCameraFollowSplineAnimation.h"
#include "Camera/MapCameraGlobeSpinAnimation.h"
#include "Camera/MapCameraLookAtAnimation.h"
#include "Camera/MapCameraMomentumAnimation.h"
#include "Camera/MapCameraOrbitAnimation.h"
#include "Camera/MapCameraPitchAnimation.h"
#include "Camera/MapCameraPitchMomentumAnimation.h"
#include "Camera/MapCameraReorientAnimation.h"
#include "Camera/MapCameraZoomMomentumAnimation.h"

#include "Camera/MapCamera.h"
#include "Map.h"
#include "Math/Easing.h"
#include "Math/GlobeProjection.h"
#include "Platform/QZMapDelegate.h"
#include "Renderer/Model/Marker.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>

namespace qz {
namespace {

// Seconds per simulated frame; durations below are often chosen to fall between two frames.
constexpr double FRAME = 1.0 / 30;

// A host that builds the orbit view unless the running animation sets the matrices itself.
struct OrbitHost : QZMapDelegate {
    // When set, replaces the orbit view, whatever animation is running.
    std::function<void(MapCamera &)> view;
    // An animation that overrides camera updates has already set its own matrices; applying the
    // orbit matrices then would overwrite them.
    void willUpdateCamera(MapCamera &camera) override {
        if (view) {
            view(camera);
            return;
        }
        const auto &animation = camera.animation();
        if (!animation || !animation->overridesCameraUpdates())
            camera.applyOrbitMatrices();
    }
};

struct AnimationFixture : testing::Test {
    // Declared before the map, because members are initialised in order and the map is built with
    // this host.
    std::shared_ptr<OrbitHost> host = std::make_shared<OrbitHost>();
    Map map{host, 800, 600};
    MapCamera &camera = map.camera();

    // Gives the camera its scene state, which picks on the globe depend on.
    AnimationFixture() { map.update(FRAME); }

    // Runs frames until the animation slot is empty (at most `limit`); returns how many ran.
    int runToEnd(double deltaTime = FRAME, int limit = 1000) {
        int frames = 0;
        // The count includes the update that removes the animation. The limit stops endless
        // animations, such as an orbit or a spin, from hanging the test.
        while (camera.animation() && frames < limit) {
            map.update(deltaTime);
            ++frames;
        }
        return frames;
    }

    // The result of the pick is used unchecked, so the centre of the view must be on the globe.
    Vector3 centrePoint() const { return *camera.cartesianAtViewportPoint(Vector2(0.5, 0.5)); }

    // A view looking away from the globe, so that the centre pick misses.
    void lookIntoSpace() {
        // The eye stands at twice the earth's radius and looks further outwards, so the globe is
        // behind it.
        host->view = [](MapCamera &c) {
            c.setModelMatrix(Matrix4::identity());
            c.setViewMatrix(Matrix4::lookAt(Vector3(0, 0, 2 * EARTH_RADIUS), Vector3(0, 0, 3 * EARTH_RADIUS),
                                            Vector3(0, 1, 0)));
        };
        // Applies the view now, because the tests construct animations before another frame runs.
        camera.updateMatrices();
    }
};

// A quaternion and its negative are the same rotation, hence the absolute value. Rounding can push
// the dot product just above 1, where acos would give NaN, hence the limit.
double angleBetween(const Quaternion &a, const Quaternion &b) {
    return 2 * std::acos(std::min(1.0, std::abs(a.dot(b))));
}

TEST_F(AnimationFixture, NegligibleMomentumEndsOnFirstUpdateWithoutMoving) {
    // Each velocity is below 0.001 in size, whatever its sign. The first update finds that and
    // removes the animation before the pose is touched.
    const std::function<std::shared_ptr<MapCameraAnimation>()> animations[] = {
        [] { return std::make_shared<MapCameraMomentumAnimation>(0.0005, Quaternion(0, 0.6, 0, 0.8), 0.92); },
        [] { return std::make_shared<MapCameraPitchMomentumAnimation>(-0.0009, 0.85); },
        [] { return std::make_shared<MapCameraZoomMomentumAnimation>(0, 0.75); },
    };
    camera.setTilt(20);
    for (const auto &make : animations) {
        const Quaternion rotation = camera.transform()->rot();
        camera.setAnimation(make());
        EXPECT_EQ(runToEnd(), 1);
        EXPECT_EQ(camera.transform()->rot(), rotation);
        EXPECT_EQ(camera.tilt(), 20);
        EXPECT_EQ(camera.heightAboveEarth(), 1.5 * EARTH_RADIUS);
    }
}

TEST_F(AnimationFixture, PitchMomentumDecaysPerFrameTowardsItsLimit) {
    struct Case {
        double startTilt, velocity;
        int movingFrames;
        double endTilt;
    };
    // 0.5 * 0.85^38 = 0.00104 still moves and the next value, 0.00088, does not, which makes 39
    // moving frames. Their sum is 0.5 * (1 - 0.85^39) / 0.15 = 3.327. From 0.0011 a single frame
    // moves, since 0.0011 * 0.85 is already negligible.
    const Case cases[] = {{10, 0.5, 39, 13.327}, {40, -0.5, 39, 36.673}, {10, 0.0011, 1, 10.0011}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.velocity);
        camera.setTilt(c.startTilt);
        camera.setAnimation(std::make_shared<MapCameraPitchMomentumAnimation>(c.velocity, 0.85));
        // The last update only finds the speed negligible and removes the animation.
        EXPECT_EQ(runToEnd(0.5), c.movingFrames + 1);
        EXPECT_NEAR(camera.tilt(), c.endTilt, 1e-3);
    }
}

TEST_F(AnimationFixture, MomentumTurnsByShrinkingFractionsOfItsRotation) {
    const Quaternion start = camera.transform()->rot();
    const Quaternion turn = Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0.1));
    camera.setAnimation(std::make_shared<MapCameraMomentumAnimation>(1, turn, 0.5));
    map.update(FRAME);
    // At velocity 1 the first frame applies the whole turn, multiplied on the right of the current
    // rotation.
    EXPECT_TRUE(approxEqual(camera.transform()->rot(), start * turn));
    runToEnd();
    // Velocities 1, 1/2, ... 1/512 move; 1/1024 stops.
    EXPECT_NEAR(angleBetween(camera.transform()->rot(), start), 0.1 * (2 - 1.0 / 512), 1e-9);
}

TEST_F(AnimationFixture, LookAtAppliesEasedPosesThenEndsOnTheTarget) {
    const double startHeight = camera.heightAboveEarth();
    const Vector3 target = GlobeProjection().latLonToWorldPosition(LatLon(30, 40));
    camera.setAnimation(std::make_shared<MapCameraLookAtAnimation>(camera, target, 30, 1000, 0.25));
    // 0.25 s is 7.5 frames, so seven updates are still in flight and the eighth ends it.
    for (int k = 1; k <= 7; ++k) {
        map.update(FRAME);
        const double t = Easing::quinticEaseOut(k * FRAME / 0.25);
        EXPECT_NEAR(camera.heightAboveEarth(), (1 - t) * startHeight + t * 1000, 1e-6) << k;
        EXPECT_NEAR(camera.tilt(), 30 * t, 1e-9) << k;
        ASSERT_TRUE(camera.animation()) << k;
    }
    // After seven frames 1/15 of the time is left, and the ease-out has only (1/15)^5, about
    // 1.3e-6, of the way to go. The last step is therefore no visible jump.
    EXPECT_NEAR(camera.heightAboveEarth(), 1000, 0.05);
    map.update(FRAME);
    EXPECT_FALSE(camera.animation());
    // Compared exactly: the last update sets the target values themselves, not an interpolation
    // that comes close to them.
    EXPECT_EQ(camera.heightAboveEarth(), 1000);
    EXPECT_EQ(camera.tilt(), 30);
    EXPECT_NEAR((centrePoint() - target).length(), 0, 0.05);
}

// Frames slower than the flight (a software rasteriser, a busy machine), down to a flight of no
// time at all in a frame of no time: the camera still ends on the target, in one update.
TEST_F(AnimationFixture, LookAtEndsOnItsTargetWhenAFrameOutlastsIt) {
    struct Case {
        double duration, frame;
    };
    // The last case has no duration and no frame time, where progress taken as elapsed time over
    // duration would be 0 / 0.
    for (const Case c : {Case{1, 3}, Case{0.01, FRAME}, Case{0, 0}}) {
        SCOPED_TRACE(c.duration);
        camera.setTilt(0);
        camera.setHeightAboveEarth(1.5 * EARTH_RADIUS);
        map.update(FRAME);
        // The duration shifts the latitude, so the targets differ (11°, 10.01° and 10°) and no
        // flight starts on its own target.
        const Vector3 target = GlobeProjection().latLonToWorldPosition(LatLon(10 + c.duration, 10));
        camera.setAnimation(std::make_shared<MapCameraLookAtAnimation>(camera, target, 45, 500, c.duration));
        EXPECT_EQ(runToEnd(c.frame), 1);
        EXPECT_EQ(camera.heightAboveEarth(), 500);
        EXPECT_EQ(camera.tilt(), 45);
        // The flight took a single update, so one more frame is run before the pick to be sure the
        // matrices show the final pose.
        map.update(FRAME);
        EXPECT_NEAR((centrePoint() - target).length(), 0, 0.05);
    }
}

TEST_F(AnimationFixture, LookAtFliesToTheAntipodeOfTheCentre) {
    // Opposite directions have no unique turning axis: their cross product is zero, and
    // normalising it would put NaN into the rotation.
    const Vector3 target = -centrePoint();
    camera.setAnimation(std::make_shared<MapCameraLookAtAnimation>(camera, target, 0, 2000, 0.25));
    runToEnd();
    const Quaternion rot = camera.transform()->rot();
    ASSERT_TRUE(std::isfinite(rot.x) && std::isfinite(rot.y) && std::isfinite(rot.z) && std::isfinite(rot.w));
    EXPECT_NEAR((centrePoint() - target).length(), 0, 0.05);
}

// A flight asked for before the map's first frame (a location known at start) has no viewport to
// pick in yet; it starts from that first frame's pose and still ends on its target.
TEST(LookAtBeforeTheFirstFrameTest, FliesToItsTargetFromTheFirstFrame) {
    auto host = std::make_shared<OrbitHost>();
    Map map{host, 800, 600};
    MapCamera &camera = map.camera();
    // Confirms that no frame has run, so the constructor below cannot pick the centre.
    ASSERT_FALSE(camera.sceneState());
    const Vector3 target = GlobeProjection().latLonToWorldPosition(LatLon(51.47, -0.45));
    camera.setAnimation(std::make_shared<MapCameraLookAtAnimation>(camera, target, 45, 20000, 0.25));
    for (int frames = 0; camera.animation() && frames < 100; ++frames)
        map.update(FRAME);
    EXPECT_FALSE(camera.animation());
    EXPECT_NEAR(camera.tilt(), 45, 1);
    // Looks straight down and rebuilds the matrices by hand, so that the pick shows where the
    // rotation alone has brought the centre.
    camera.setTilt(0);
    camera.updateMatrices();
    EXPECT_NEAR((*camera.cartesianAtViewportPoint(Vector2(0.5, 0.5)) - target).length(), 0, 0.05);
}

TEST_F(AnimationFixture, RevertAnimationFliesBackToTheStart) {
    camera.setTilt(20);
    camera.setHeightAboveEarth(3000);
    // The centre point below has to belong to the new tilt and height, as does the start that the
    // flight records.
    map.update(FRAME);
    const Vector3 startCentre = centrePoint();
    const auto flight = std::make_shared<MapCameraLookAtAnimation>(
        camera, GlobeProjection().latLonToWorldPosition(LatLon(-20, 60)), 50, 800, 0.5);
    camera.setAnimation(flight);
    runToEnd();

    // Created after the landing, when the camera is at tilt 50 and height 800. The targets of 20
    // and 3000 therefore come from the start kept by the flight, not from the current camera.
    const auto revert = flight->createRevertAnimation(camera);
    EXPECT_EQ(revert->targetTilt(), 20);
    EXPECT_EQ(revert->targetHeightAboveEarth(), 3000);
    EXPECT_EQ(revert->duration(), 0.5);
    EXPECT_FALSE(revert->completion());
    camera.setAnimation(revert);
    runToEnd();
    EXPECT_NEAR(camera.heightAboveEarth(), 3000, 0.01);
    EXPECT_NEAR(camera.tilt(), 20, 1e-3);
    EXPECT_NEAR((centrePoint() - startCentre).length(), 0, 0.05);
}

TEST_F(AnimationFixture, CentrePickMissStopsTheInstalledAnimation) {
    lookIntoSpace();
    const Quaternion rotation = camera.transform()->rot();
    const Vector3 target = GlobeProjection().latLonToWorldPosition(LatLon(10, 10));

    // A tilt other than zero, so that the reset to 0 below can be told from a camera left alone.
    camera.setTilt(30);
    camera.setAnimation(std::make_shared<MapCameraPitchAnimation>(camera, 10, 1));
    // Merely constructing the orbit has the effect; it is never installed. With no centre to turn
    // from, the pitch animation is removed, the tilt is cleared, and the requested height of 500
    // and tilt of 40 are not applied.
    MapCameraOrbitAnimation orbit(camera, target, 500, 40);
    EXPECT_FALSE(camera.animation());
    EXPECT_EQ(camera.tilt(), 0);
    EXPECT_EQ(camera.heightAboveEarth(), 1.5 * EARTH_RADIUS);
    EXPECT_EQ(orbit.rotationAxis(), Vector3::zero());

    // A look-at from nowhere keeps the rotation and flies height and tilt only.
    camera.setAnimation(std::make_shared<MapCameraPitchAnimation>(camera, 10, 1));
    auto lookAt = std::make_shared<MapCameraLookAtAnimation>(camera, target, 30, 500, 0.1);
    EXPECT_FALSE(camera.animation());
    // A zero start point marks the missed pick.
    EXPECT_EQ(lookAt->startPoint(), Vector3::zero());
    camera.setAnimation(lookAt);
    runToEnd();
    EXPECT_TRUE(approxEqual(camera.transform()->rot(), rotation));
    EXPECT_NEAR(camera.heightAboveEarth(), 500, 1);
}

TEST_F(AnimationFixture, PitchAnimationIsLinearAndSetsTheTargetLast) {
    struct Case {
        double duration, deltaTime;
        std::vector<double> tilts;
    };
    // The first update of a timed animation shows the start, so 1 s in steps of 0.25 s gives 0 to
    // 40 in five updates. With 0.3 s the second update is at 0.25 / 0.3 of the way, 33.3, and the
    // third would overshoot but sets 40. Without a duration the first update sets the target.
    const Case cases[] = {{0, FRAME, {40}}, {1, 0.25, {0, 10, 20, 30, 40}}, {0.3, 0.25, {0, 100.0 / 3, 40}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.duration);
        camera.setTilt(0);
        camera.setAnimation(std::make_shared<MapCameraPitchAnimation>(camera, 40, c.duration));
        // Neither constructing nor installing the animation moves the camera.
        EXPECT_EQ(camera.tilt(), 0);
        std::vector<double> tilts;
        while (camera.animation()) {
            map.update(c.deltaTime);
            tilts.push_back(camera.tilt());
        }
        // Stops the test on a different count, as the loop below indexes both lists.
        ASSERT_EQ(tilts.size(), c.tilts.size());
        for (std::size_t i = 0; i < tilts.size(); ++i)
            EXPECT_NEAR(tilts[i], c.tilts[i], 1e-9) << i;
    }
}

TEST_F(AnimationFixture, ReorientTurnsNorthUpAndLevelsTheTilt) {
    camera.transform()->setRot(Quaternion::fromAxisAngle(Vector4(Vector3(0.3, 0.5, 0.8).normalized(), 1.2)));
    camera.setTilt(30);
    map.markAsDirty(true);
    map.update(FRAME);
    // North up is a heading of -π/2. The start has to be clearly off it, or the test would pass
    // without any turn.
    ASSERT_GT(std::abs(camera.headingNorth() + std::numbers::pi / 2), 0.1);
    const Quaternion start = camera.transform()->rot();

    camera.setAnimation(std::make_shared<MapCameraReorientAnimation>(camera));
    EXPECT_EQ(camera.tilt(), 30);
    map.update(0.25);
    // The first update draws the start pose at time zero, whatever its frame time.
    EXPECT_TRUE(approxEqual(camera.transform()->rot(), start));
    EXPECT_EQ(camera.tilt(), 30);

    // Time reaches 1.5 s after six updates of 0.25 s; the seventh finishes.
    EXPECT_EQ(runToEnd(0.25), 6);
    EXPECT_EQ(camera.tilt(), 0);
    map.update(FRAME);
    EXPECT_NEAR(camera.headingNorth(), -std::numbers::pi / 2, 1e-3);

    // One frame slower than the whole turn still ends north up.
    camera.transform()->setRot(Quaternion::fromAxisAngle(Vector4(Vector3(0.3, 0.5, 0.8).normalized(), 1.2)));
    map.markAsDirty(true);
    map.update(FRAME);
    camera.setAnimation(std::make_shared<MapCameraReorientAnimation>(camera));
    // The first update still shows the start, and the second, 3 s on, is past the end.
    EXPECT_EQ(runToEnd(3), 2);
    map.update(FRAME);
    EXPECT_NEAR(camera.headingNorth(), -std::numbers::pi / 2, 1e-3);
}

TEST_F(AnimationFixture, OrbitJumpsToTargetThenEasesTiltAndTurnsHeading) {
    camera.setTilt(10);
    const Vector3 target = GlobeProjection().latLonToWorldPosition(LatLon(45, -30));
    // The constructor itself moves the camera to the target's height, tilt and rotation, but
    // remembers the tilt of 10 it found, from which the easing starts.
    auto orbit = std::make_shared<MapCameraOrbitAnimation>(camera, target, 2000, 60);
    EXPECT_EQ(camera.heightAboveEarth(), 2000);
    EXPECT_EQ(camera.tilt(), 60);
    EXPECT_TRUE(approxEqual(camera.transform()->rot(), orbit->targetQuaternion()));
    camera.setAnimation(orbit);

    map.update(FRAME);
    // An ease-out over one second, 1 / 30 of the way in: 1 - (29 / 30)^5 = 0.1559, a tilt of about
    // 17.8.
    EXPECT_NEAR((camera.tilt() - 10) / 50, 0.1559, 1e-4);
    for (int i = 0; i < 299; ++i)
        map.update(FRAME);
    // The orbit does not end by itself: after 300 frames, or 10 s, the tilt has long settled, and
    // the heading has turned by 10 * 5° = 50°.
    EXPECT_EQ(camera.animation(), orbit);
    EXPECT_NEAR(camera.tilt(), 60, 1e-9);
    EXPECT_NEAR(camera.heading(), 300 * FRAME * 5 * DEG2RAD, 1e-9);
    // Tilt does not move the point the view turns around.
    EXPECT_NEAR((centrePoint() - target).length(), 0, 1e-3);
}

TEST_F(AnimationFixture, GlobeSpinWrapsItsAngleAndSurvivesCancellation) {
    struct Case {
        double speed, deltaTime;
        int frames;
        double angleDegrees;
    };
    // The angle stays in [0°, 360°): -2° becomes 358°, -200° becomes 160°, 450° becomes 90° and a
    // full 360° becomes 0°. In the last case -362° has passed zero twice and is 358° again.
    const Case cases[] = {
        {-2, 1, 1, 358}, {-2, 100, 1, 160}, {90, 1, 5, 90}, {360, 0.5, 2, 0}, {-2, 1, 181, 358}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " x" << c.frames);
        const Quaternion start = camera.transform()->rot();
        auto spin = std::make_shared<MapCameraGlobeSpinAnimation>(camera, c.speed, false);
        camera.setAnimation(spin);
        for (int i = 0; i < c.frames; ++i) {
            map.update(c.deltaTime);
            EXPECT_GE(spin->angle(), 0);
            EXPECT_LT(spin->angle(), 2 * std::numbers::pi);
        }
        EXPECT_NEAR(spin->angle(), c.angleDegrees * DEG2RAD, 1e-9);
        // The angle is applied to the rotation found at construction, not to the previous frame's,
        // so errors do not build up over the frames.
        EXPECT_TRUE(approxEqual(camera.transform()->rot(),
                                start * Quaternion::fromAxisAngle(Vector4(0, 1, 0, spin->angle()))));
        // An ordinary cancellation leaves the spin running; emptying the slot directly removes it.
        camera.cancelAnimation(false);
        EXPECT_EQ(camera.animation(), spin);
        camera.setAnimation(nullptr);
    }
}

TEST_F(AnimationFixture, GlobeSpinCanKeepNorthUp) {
    // Starts rolled by 0.7 rad, so north up has to be restored by the first frame and then held.
    camera.transform()->setRot(Quaternion::fromAxisAngle(Vector4(0, 0, 1, 0.7)));
    camera.setAnimation(std::make_shared<MapCameraGlobeSpinAnimation>(camera, 30, true));
    for (int i = 0; i < 3; ++i) {
        map.update(FRAME);
        EXPECT_NEAR(camera.headingNorth(), -std::numbers::pi / 2, 1e-6);
    }
}

struct FollowFixture : AnimationFixture {
    std::shared_ptr<Marker> marker = std::make_shared<Marker>(map, ModelSet{}, "plane", LatLon(0, 0));
    int completions = 0;

    FollowFixture() {
        // The model set is empty, so the sphere is given by hand. Its radius of 10 sets the
        // distance from which the camera follows.
        marker->setBoundingSphere(BoundingSphere(marker->transform()->pos(), 10));
        // The animation follows the marker while it is selected and ends once it no longer is.
        map.setSelectedMarker(marker);
    }

    std::shared_ptr<MapCameraFollowSplineAnimation> follow(double duration,
                                                           std::function<void()> completion) {
        auto animation = std::make_shared<MapCameraFollowSplineAnimation>(camera, marker, Vector3::zero(),
                                                                          duration, std::move(completion));
        camera.setAnimation(animation);
        return animation;
    }
};

TEST_F(FollowFixture, EndsAtTheChasePointAndCompletesOnce) {
    Vector3 eyeAtCompletion;
    follow(0.25, [&] {
        ++completions;
        // The eye is read inside the completion, before a later frame without the animation can
        // build a different view.
        eyeAtCompletion = camera.eye();
    });
    // Elapsed time reaches the duration on the ninth update, which applies the final pose.
    EXPECT_EQ(runToEnd(), 9);
    EXPECT_EQ(completions, 1);
    const double r = 10;
    // The marker at (0, 0) faces north (+Y): the chase point lies south of it and above.
    const Vector3 chase(0, -4 * r * std::cos(15 * DEG2RAD), EARTH_RADIUS + 4 * r * std::sin(15 * DEG2RAD));
    EXPECT_NEAR((eyeAtCompletion - chase).length(), 0, 1e-6);
    EXPECT_EQ(camera.tilt(), camera.maxTilt());
    // A further frame shows that the completion is not called again once the animation is gone.
    map.update(FRAME);
    EXPECT_EQ(completions, 1);
}

TEST_F(FollowFixture, DeselectingEndsWithoutCompletion) {
    follow(1, [&] { ++completions; });
    map.update(FRAME);
    map.update(FRAME);
    // Makes sure the animation was still running, so that its end below is due to the deselection
    // and not to its duration.
    ASSERT_TRUE(camera.animation());
    map.setSelectedMarker(nullptr);
    map.update(FRAME);
    EXPECT_FALSE(camera.animation());
    EXPECT_EQ(completions, 0);
}

TEST_F(FollowFixture, ClearsAnAnimationInstalledByItsCompletion) {
    struct Recorder : MapCameraPitchAnimation {
        using MapCameraPitchAnimation::MapCameraPitchAnimation;
        int cancels = 0;
        // Counts cancellations, to tell a removed animation from one that ran to its end.
        void willCancel(MapCamera &) override { ++cancels; }
    };
    auto next = std::make_shared<Recorder>(camera, 0, 1);
    // The completion runs while the follow animation is still finishing. The slot is emptied after
    // it, and that takes the new animation out as well.
    follow(0.1, [&] { camera.setAnimation(next); });
    runToEnd();
    EXPECT_FALSE(camera.animation());
    // An empty slot alone would prove little, since the new animation could have run its one
    // second within the loop. The cancellation shows that it was removed.
    EXPECT_EQ(next->cancels, 1);
}

TEST_F(FollowFixture, IsNotStoppedByCancellation) {
    follow(1, nullptr);
    // Deselecting the marker ends the follow; an ordinary cancellation does not.
    camera.cancelAnimation(false);
    EXPECT_TRUE(camera.animation());
}

TEST(MapCameraFollowSplineAnimationDeathTest, NeedsTheSceneState) {
    // The statement runs in a child process, which is expected to abort with the message below.
    // The animation is installed before the map's first frame, when there is no scene state yet,
    // and the marker is selected directly so that the update does not end early for want of a
    // selection.
    EXPECT_DEATH(
        {
            Map map({}, 800, 600);
            auto marker = std::make_shared<Marker>(map, ModelSet{}, "m", LatLon(0, 0));
            marker->setSelected(true);
            map.camera().setAnimation(std::make_shared<MapCameraFollowSplineAnimation>(
                map.camera(), marker, Vector3::zero(), 1, nullptr));
            map.update(FRAME);
        },
        "Fatal error: The follow animation needs the camera's scene state");
}

} // namespace
} // namespace qz
