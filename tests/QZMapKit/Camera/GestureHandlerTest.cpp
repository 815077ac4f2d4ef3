/*
 * Feeds scripted touches and direct (mouse, wheel, trackpad) gestures to the recognisers and
 * checks the camera that results. A recogniser's action calls its handler, which changes the
 * camera at once or, when the gesture ends, may leave a momentum animation in the camera's single
 * animation slot. The fixture shares one map and camera between the handlers, so tests clear that
 * slot between cases. Picks on the globe read the camera's matrices, so a frame has to run, or the
 * matrices be rebuilt, between moving the camera and picking. The first two tests cover the
 * velocity arithmetic alone, without a map.
 */
#include "Camera/PanGestureHandler.h"
#include "Camera/PinchGestureHandler.h"
#include "Camera/PitchGestureHandler.h"
#include "Camera/RotationGestureHandler.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraGlobeSpinAnimation.h"
#include "Camera/MapCameraMomentumAnimation.h"
#include "Camera/MapCameraOrbitAnimation.h"
#include "Camera/MapCameraPitchMomentumAnimation.h"
#include "Camera/MapCameraZoomMomentumAnimation.h"
#include "Camera/MomentumCalculator.h"
#include "Map.h"
#include "Math/GlobeProjection.h"
#include "Platform/Gestures/GestureTestSupport.h"
#include "Platform/Gestures/PanGestureRecognizer.h"
#include "Platform/Gestures/PinchGestureRecognizer.h"
#include "Platform/Gestures/RotationGestureRecognizer.h"
#include "Platform/Gestures/TwoFingerDragGestureRecognizer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numbers>

namespace qz {
namespace {

using test::Touches;
using test::twoFingers;

// Seconds per simulated display frame, handed to each map update.
constexpr double FRAME = 1.0 / 30;

// Velocity is distance per scaled frame, where the constructor's first argument stretches a 15 ms
// frame: 0.1 s is 100 / 15 / 0.04 = 166.7 frames, and 300 / 166.7 = 1.8.
TEST(MomentumCalculatorTest, VelocityOverTheLatestSixSamples) {
    MomentumCalculator<Vector2> pan(0.04);
    // Eight samples go in. The first two sit at x = 1000 and must be dropped; if the oldest were
    // kept, the distance would be -700 instead of 300.
    for (int i = 0; i <= 7; ++i)
        pan.add(Vector2(i < 2 ? 1000 : 60 * (i - 2), 0), 0.02 * (i - 2));
    EXPECT_EQ(pan.values.size(), 6u);
    // 300 points over 0.1 s, in frames of 15 ms / 0.04.
    EXPECT_NEAR(pan.velocity().x, 1.8, 1e-12);
    EXPECT_EQ(pan.velocity().y, 0);

    MomentumCalculator<double> zoom(1.5);
    // With no sample or a single one there is no time span to divide by, so the velocity is zero.
    EXPECT_EQ(zoom.velocity(), 0);
    zoom.add(100, 3);
    EXPECT_EQ(zoom.velocity(), 0);
}

// The time span is held to at least one display frame, so samples that arrive almost together
// cannot produce a huge speed. One display frame is 33.3 / 15 / 0.04 = 55.6 scaled frames, so 5
// points in no time give 5 / 55.6 = 0.09.
TEST(MomentumCalculatorTest, MeasuresOverAtLeastOneFrameAndOnlyWhileMoving) {
    // Frames of 15 ms / 0.04 in a display frame of 1/30 s.
    const double framesInOneFrame = 1000.0 / 30 / 15 / 0.04;
    struct Case {
        const char *name;
        std::vector<std::pair<double, double>> samples; // (x, time)
        double expected;
    };
    // The dense case has seven samples within 6 ms and expects all 6 points of travel, so the
    // limit of six samples gives way while the samples span less than a frame. In the last case
    // the finger rests for 0.05 s: the resting time counts, and 100 points are spread over 90 ms,
    // or 150 scaled frames, giving 0.67.
    const Case cases[] = {
        {"no time between samples", {{0, 1}, {5, 1}}, 5 / framesInOneFrame},
        {"a mouse's microseconds", {{0, 1}, {1, 1 + 1e-6}, {2, 1 + 2e-6}}, 2 / framesInOneFrame},
        {"dense samples all count",
         {{0, 0}, {1, 0.001}, {2, 0.002}, {3, 0.003}, {4, 0.004}, {5, 0.005}, {6, 0.006}},
         6 / framesInOneFrame},
        {"too fast is clamped", {{0, 0}, {5000, 0.02}}, 3},
        {"still for 0.15 s before lifting", {{0, 0}, {50, 0.02}, {100, 0.04}, {100, 0.19}}, 0},
        {"still for 0.05 s", {{0, 0}, {50, 0.02}, {100, 0.04}, {100, 0.09}}, 100 / (90 / 15 / 0.04)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument caps the speed: 5000 points in under a frame would be 5000 / 55.6 =
        // 90, and 3 comes out.
        MomentumCalculator<Vector2> pan(0.04, 3);
        for (const auto &[x, t] : c.samples)
            pan.add(Vector2(x, 0), t);
        EXPECT_NEAR(pan.velocity().x, c.expected, 1e-9);
    }
}

// The gesture set as the map view wires it: recognisers, handlers and the shared handler names.
struct GestureFixture : testing::Test {
    // No delegate is attached. The 800 by 600 size is what the touch points in these tests are
    // measured in, with (400, 300) as the view centre.
    Map map{{}, 800, 600};
    MapCamera &camera = map.camera();
    std::shared_ptr<PanGestureRecognizer> panRecognizer = std::make_shared<PanGestureRecognizer>();
    std::shared_ptr<PinchGestureRecognizer> pinchRecognizer = std::make_shared<PinchGestureRecognizer>();
    std::shared_ptr<RotationGestureRecognizer> rotationRecognizer =
        std::make_shared<RotationGestureRecognizer>();
    std::shared_ptr<TwoFingerDragGestureRecognizer> dragRecognizer =
        std::make_shared<TwoFingerDragGestureRecognizer>();
    std::shared_ptr<PanGestureHandler> pan = std::make_shared<PanGestureHandler>(map, panRecognizer);
    std::shared_ptr<PinchGestureHandler> pinch = std::make_shared<PinchGestureHandler>(map, pinchRecognizer);
    std::shared_ptr<RotationGestureHandler> rotation =
        std::make_shared<RotationGestureHandler>(map, rotationRecognizer);
    std::shared_ptr<PitchGestureHandler> pitch = std::make_shared<PitchGestureHandler>(map, dragRecognizer);

    // The actions capture this fixture, so the recognisers must not fire after it is gone. The
    // table given to the handlers holds weak references, hence the lock; the fixture's own members
    // keep the handlers alive.
    GestureFixture() {
        panRecognizer->setMaximumNumberOfTouches(1);
        panRecognizer->setAction([this](GestureRecognizer &) { pan->handle(); });
        pinchRecognizer->setAction([this](GestureRecognizer &) { pinch->handle(); });
        rotationRecognizer->setAction([this](GestureRecognizer &) { rotation->handle(); });
        dragRecognizer->setAction([this](GestureRecognizer &) { pitch->handle(); });
        const GestureHandler::Gestures gestures{
            {"pan", pan}, {"pinch", pinch}, {"rotation", rotation}, {"pitch", pitch}};
        for (const auto &[name, handler] : gestures)
            handler.lock()->setGestures(gestures);
        // The first frame prepares the camera for picking; the tests pick on the globe straight
        // after construction.
        map.update(FRAME);
    }

    // Converts a point in view coordinates to the 0 to 1 range the camera picks in, and gives
    // nothing when the ray misses the globe.
    std::optional<Vector3> globeAt(Vector2 point) const {
        return camera.cartesianAtViewportPoint(point / Vector2(800, 600));
    }

    // One finger down at x - 24, past the pan threshold at x - 12 (t = -0.02), then on at even steps
    // from x (t = 0) to x + span (t = 0.1), where it lifts.
    void flick(double x, double y, double span) {
        // The two early samples lie outside the last six, so the measured velocity is exactly span
        // over 0.1 s.
        panRecognizer->touchesBegan(Touches{{1, {x - 24, y}}}, -0.04);
        panRecognizer->touchesMoved(Touches{{1, {x - 12, y}}}, -0.02);
        for (int k = 0; k < 5; ++k)
            panRecognizer->touchesMoved(Touches{{1, {x + k * span / 5, y}}}, k * 0.02);
        panRecognizer->touchesEnded(Touches{{1, {x + span, y}}}, 0.1);
    }
};

TEST_F(GestureFixture, PanKeepsTheTouchedPointUnderTheFingerUntilItLeavesTheGlobe) {
    // The pan begins, and takes hold of the globe, once the finger has moved 10 points.
    const Vector3 touched = *globeAt({420, 310});
    panRecognizer->touchesBegan(Touches{{1, {400, 300}}}, 0);
    panRecognizer->touchesMoved(Touches{{1, {420, 310}}}, 0.1);
    panRecognizer->touchesMoved(Touches{{1, {480, 340}}}, 0.2);
    // The drag changes the rotation; the frame brings the matrices in line with it before the next
    // pick.
    map.update(FRAME);
    EXPECT_NEAR((*globeAt({480, 340}) - touched).length(), 0, 1e-6);

    // At (5, 5) the finger is over space and there is no point to turn towards, so the rotation
    // stays as it was. The hold is not lost: coming back to the globe puts the original point
    // under the finger again.
    const Quaternion lastOnGlobe = camera.transform()->rot();
    panRecognizer->touchesMoved(Touches{{1, {5, 5}}}, 0.3);
    map.update(FRAME);
    EXPECT_EQ(camera.transform()->rot(), lastOnGlobe);
    panRecognizer->touchesMoved(Touches{{1, {420, 310}}}, 0.4);
    map.update(FRAME);
    EXPECT_NEAR((*globeAt({420, 310}) - touched).length(), 0, 1e-6);
}

TEST_F(GestureFixture, PanStartingInSpaceMovesNothing) {
    const Quaternion rotation = camera.transform()->rot();
    ASSERT_FALSE(globeAt({40, 300}));
    // The drag starts in space but ends at x = 540, over the globe. It still moves nothing,
    // because the handler decides at the beginning of the gesture whether it is valid.
    flick(40, 300, 500);
    EXPECT_FALSE(pan->isValid());
    EXPECT_EQ(camera.transform()->rot(), rotation);
    EXPECT_FALSE(camera.animation());
}

TEST_F(GestureFixture, FlickStartsMomentumOnlyWhenFastEnough) {
    struct Case {
        double span;
        double speed; // 0: no momentum
    };
    // The speed is the velocity times 0.75: 300 points give 1.8 * 0.75 = 1.35 and -200 give 1.2 *
    // 0.75 = 0.9, its length being used. 20 points give 0.09, which is too slow to coast.
    const Case cases[] = {{300, 1.35}, {20, 0}, {-200, 0.9}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.span);
        camera.setAnimation(nullptr);
        // The start side keeps the drag on the globe: from 250 towards 550, or from 550 back to
        // 350.
        flick(c.span > 0 ? 250 : 550, 300, c.span);
        auto momentum = std::dynamic_pointer_cast<MapCameraMomentumAnimation>(camera.animation());
        if (c.speed == 0) {
            EXPECT_FALSE(camera.animation());
            continue;
        }
        ASSERT_TRUE(momentum);
        EXPECT_NEAR(pan->momentumCalculator().velocity().length() * 0.75, c.speed, 1e-9);
        EXPECT_EQ(momentum->friction(), 0.92);
        EXPECT_TRUE(approxEqual(momentum->rotation(),
                                Quaternion::getRotation(pan->startCartesian(), pan->previousCartesian())));
        // Each frame turns by the velocity times the drag's rotation, held to 1° at first.
        const double dragAngle = momentum->rotation().toAxisAngle().w;
        // The velocity is a multiple of the whole drag's rotation, so the cap of 1° a frame
        // depends on the drag: after a 30° drag the velocity may be at most 1/30.
        EXPECT_NEAR(momentum->velocity(), std::min(c.speed, DEG2RAD / dragAngle), 1e-9);
    }
}

TEST_F(GestureFixture, AQuickMouseFlickCoastsALittleInItsDirection) {
    // A mouse reports its moves microseconds apart.
    struct Case {
        double from, to;
    };
    const Case cases[] = {{250, 550}, {550, 250}, {380, 420}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // Each case starts from the same pose. No frame runs before the next pick, so the matrices
        // are rebuilt by hand after the rotation is set.
        camera.setAnimation(nullptr);
        camera.transform()->setRot(Quaternion::identity());
        camera.updateMatrices();
        panRecognizer->beginDirectGesture({c.from, 300}, 10);
        // The six moves take 6 microseconds in all, so the speed rests on the one-frame minimum of
        // the momentum calculator.
        for (int k = 1; k <= 6; ++k)
            panRecognizer->updateDirect({c.from + (c.to - c.from) * k / 6, 300}, 10 + k * 1e-6);
        panRecognizer->endDirectGesture(10 + 7e-6);
        const Quaternion afterDrag = camera.transform()->rot();
        // The globe point taken hold of at the start is under the pointer at the end.
        const Vector3 held = pan->startCartesian();
        ASSERT_TRUE(camera.animation());
        // The frame limit keeps a coast that never dies down from hanging the test.
        for (int frame = 0; frame < 300 && camera.animation(); ++frame)
            map.update(FRAME);
        EXPECT_FALSE(camera.animation());
        // The held point went on a little the way the drag went: at most 12.5°, 1° a frame at first.
        const double coast = (afterDrag.conjugate() * camera.transform()->rot()).toAxisAngle().w;
        // A first step of 1° shrinking by 0.92 a frame adds up to 1 / (1 - 0.92) = 12.5°. A
        // quaternion and its negative are the same turn, so the angle may come out as nearly a
        // full circle; the smaller of the two is compared.
        EXPECT_LT(std::min(coast, 2 * std::numbers::pi - coast), 12.6 * DEG2RAD);
        const double moved = camera.convertWorldPointToScreenPoint(held).x - c.to;
        // The product is positive when the held point went on in the drag's direction, whether
        // that was left or right.
        EXPECT_GT(moved * (c.to - c.from), 0);
    }
}

TEST_F(GestureFixture, PanStopsCancellableAnimationsOnly) {
    const Vector3 target = GlobeProjection().latLonToWorldPosition(LatLon(20, 20));
    camera.setAnimation(std::make_shared<MapCameraOrbitAnimation>(camera, target, 3000, 30));
    map.update(FRAME);
    // A 20 point flick is too slow to install momentum, so what is in the slot afterwards shows
    // whether the pan removed the earlier animation or left it.
    flick(350, 300, 20);
    EXPECT_FALSE(camera.animation());

    auto spin = std::make_shared<MapCameraGlobeSpinAnimation>(camera, 10, false);
    camera.setAnimation(spin);
    flick(350, 300, 20);
    EXPECT_EQ(camera.animation(), spin);
}

TEST_F(GestureFixture, PinchZoomsAboutTheFingersAndFadesTiltWhenZoomingOut) {
    struct Case {
        double startHeight, scale, expectedTilt;
    };
    // Zooming out from 2000 by 0.8 reaches 2500, and the tilt becomes 40 * (1 - 1224.37 / 5102.51)
    // = 30.4. The fade runs from 1275.6274 to 6378.137 units; a pinch that ends outside that
    // range, or that zooms in, leaves the tilt alone.
    const Case cases[] = {
        {2000, 0.8, 40 * (1 - (2500 - 1275.6274) / 5102.5096)},
        {6000, 0.8, 40},  // above 6378.137 units the tilt stays
        {2000, 1.25, 40}, // zooming in
        {1000, 0.9, 40},  // still below 1275.6274
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.startHeight << " / " << c.scale);
        // The previous case ended its pinch and left zoom momentum behind, which would shift the
        // height during the frame below.
        camera.setAnimation(nullptr);
        camera.setHeightAboveEarth(c.startHeight);
        camera.setTilt(40);
        map.update(FRAME);
        const Vector3 anchor = *globeAt({400, 300});
        pinchRecognizer->beginDirectGesture({400, 300}, 0);
        ASSERT_TRUE(pinch->isValid());
        // The centre moves by (30, 20) together with the scale, so the anchor has to follow the
        // fingers as well as keep its place through the zoom.
        pinchRecognizer->updateDirect(c.scale, {430, 320}, 0.1);
        EXPECT_NEAR(camera.heightAboveEarth(), c.startHeight / c.scale, 1e-9);
        EXPECT_NEAR(camera.tilt(), c.expectedTilt, 1e-9);
        map.update(FRAME);
        EXPECT_NEAR((*globeAt({430, 320}) - anchor).length(), 0, 1e-6);
        pinchRecognizer->endDirectGesture(0.2);
    }
}

TEST_F(GestureFixture, ADirectPinchOverSpaceZoomsAboutTheViewCentre) {
    const Vector3 centre = *globeAt({400, 300});
    const Quaternion rotation = camera.transform()->rot();
    const double height = camera.heightAboveEarth();
    ASSERT_FALSE(globeAt({20, 20}));

    // Fingers need the globe between them.
    pinchRecognizer->touchesBegan(twoFingers({10, 20}, {30, 20}), 0);
    pinchRecognizer->touchesMoved(twoFingers({0, 20}, {40, 20}), 0.1);
    pinchRecognizer->touchesMoved(twoFingers({-10, 20}, {50, 20}), 0.2);
    EXPECT_FALSE(pinch->isValid());
    pinchRecognizer->touchesEnded(twoFingers({-10, 20}, {50, 20}), 0.3);
    // Clears whatever the ended pinch may have installed, so that it cannot disturb the wheel zoom
    // that follows.
    camera.setAnimation(nullptr);
    EXPECT_EQ(camera.heightAboveEarth(), height);

    // A wheel zooms wherever the pointer is.
    pinchRecognizer->beginDirectGesture({20, 20}, 1);
    pinchRecognizer->updateDirect(2, {20, 20}, 1.1);
    EXPECT_NEAR(camera.heightAboveEarth(), height / 2, 1e-9);
    // Zooming about the view centre needs no turn, so the rotation is compared exactly.
    EXPECT_EQ(camera.transform()->rot(), rotation);
    map.update(FRAME);
    EXPECT_NEAR((*globeAt({400, 300}) - centre).length(), 0, 1e-6);
}

TEST_F(GestureFixture, ADirectPinchLeavesTheHeadingOfARotationUnderWay) {
    // A trackpad's pinch and rotation, or the wheel during a right-drag rotation.
    rotationRecognizer->beginDirectGesture({400, 300}, 0);
    rotationRecognizer->updateDirect(20 * DEG2RAD, {400, 300}, 0.1);
    const double heading = camera.heading();
    ASSERT_NEAR(heading, 20 * DEG2RAD, 1e-12);
    pinchRecognizer->beginDirectGesture({400, 300}, 0.1);
    for (const double scale : {1.25, 1.5625, 0.8})
        pinchRecognizer->updateDirect(scale, {400, 300}, 0.2);
    // The comparison is exact: a pinch whose centre stays put must not write the heading, not even
    // with a rounding error.
    EXPECT_EQ(camera.heading(), heading);
    pinchRecognizer->endDirectGesture(0.3);
    rotationRecognizer->updateDirect(30 * DEG2RAD, {400, 300}, 0.4);
    // The angle is the total since the rotation began, so 30° replaces the earlier 20° instead of
    // adding to it, and the pinch in between has not reset that start.
    EXPECT_NEAR(camera.heading(), 30 * DEG2RAD, 1e-12);
}

TEST_F(GestureFixture, EndingAPinchAlwaysInstallsZoomMomentum) {
    pinchRecognizer->beginDirectGesture({400, 300}, 0);
    pinchRecognizer->endDirectGesture(0.1);
    auto zoom = std::dynamic_pointer_cast<MapCameraZoomMomentumAnimation>(camera.animation());
    ASSERT_TRUE(zoom);
    // A pinch without any change has no speed, yet the animation is still installed.
    EXPECT_EQ(zoom->velocity(), 0);
    EXPECT_EQ(zoom->friction(), 0.75);

    // The speed is measured from the first change to the end of the gesture.
    const double start = camera.heightAboveEarth();
    pinchRecognizer->beginDirectGesture({400, 300}, 1);
    pinchRecognizer->updateDirect(1.25, {400, 300}, 1.0);
    pinchRecognizer->updateDirect(2, {400, 300}, 1.1);
    pinchRecognizer->endDirectGesture(1.1);
    zoom = std::dynamic_pointer_cast<MapCameraZoomMomentumAnimation>(camera.animation());
    ASSERT_TRUE(zoom);
    // Scales count from the start of the gesture, so the height goes from start / 1.25 to start /
    // 2 in 0.1 s, which is 100 / 15 / 1.5 = 4.44 scaled frames. The velocity is in height units
    // and negative, towards the ground.
    EXPECT_NEAR(zoom->velocity(), (start / 2 - start / 1.25) / (100.0 / 15 / 1.5), 1e-9);
}

TEST_F(GestureFixture, RotationFollowsTheFingersOncePastTheThreshold) {
    camera.setHeading(1);
    rotationRecognizer->beginDirectGesture({400, 300}, 0);
    struct Step {
        double rotationDegrees, heading;
    };
    // 3° and -3.4° are below the threshold and leave the heading at 1. Once 10° has passed it, the
    // full angle applies, and the later 2° counts too: the threshold is not checked again within
    // the gesture.
    const Step steps[] = {
        {3, 1}, {-3.4, 1}, {10, 1 + 10 * DEG2RAD}, {2, 1 + 2 * DEG2RAD}, {-20, 1 - 20 * DEG2RAD}};
    for (const Step &step : steps) {
        rotationRecognizer->updateDirect(step.rotationDegrees * DEG2RAD, {400, 300}, 0.1);
        EXPECT_NEAR(camera.heading(), step.heading, 1e-12) << step.rotationDegrees;
    }
    rotationRecognizer->endDirectGesture(0.2);
    EXPECT_FALSE(rotation->isValid());
    // Unlike a pan, pinch or tilt, a rotation leaves no momentum.
    EXPECT_FALSE(camera.animation());
}

TEST_F(GestureFixture, TwoFingerDragTiltsAndExcludesPinchAndRotation) {
    auto orbit = std::make_shared<MapCameraOrbitAnimation>(camera, *globeAt({400, 300}), 3000, 0);
    camera.setAnimation(orbit);
    dragRecognizer->touchesBegan(twoFingers({350, 400}, {450, 400}), 0);
    dragRecognizer->touchesMoved(twoFingers({350, 400}, {450, 400}), 0.01);
    // The fingers rise 40 points together, which starts the tilt. That travel is not applied
    // itself: the tilt is counted from here.
    dragRecognizer->touchesMoved(twoFingers({350, 360}, {450, 360}), 0.1);
    ASSERT_TRUE(pitch->isValid());
    EXPECT_FALSE(pinchRecognizer->isEnabled());
    EXPECT_FALSE(rotationRecognizer->isEnabled());

    // 60 points upwards make 12°, so 5 points are one degree.
    dragRecognizer->touchesMoved(twoFingers({350, 300}, {450, 300}), 0.15);
    EXPECT_NEAR(camera.tilt(), 12, 1e-9);
    dragRecognizer->touchesMoved(twoFingers({350, 240}, {450, 240}), 0.2);
    EXPECT_NEAR(camera.tilt(), 24, 1e-9);
    // Tilting leaves a running orbit in place; it is replaced when the fingers lift.
    EXPECT_EQ(camera.animation(), orbit);

    dragRecognizer->touchesEnded(twoFingers({350, 240}, {450, 240}), 0.25);
    EXPECT_TRUE(pinchRecognizer->isEnabled());
    EXPECT_TRUE(rotationRecognizer->isEnabled());
    auto momentum = std::dynamic_pointer_cast<MapCameraPitchMomentumAnimation>(camera.animation());
    ASSERT_TRUE(momentum);
    // The measurement runs from the first tilt change at 0.15 s to the lift at 0.25 s: 12° over
    // 100 / 15 / 4 = 1.67 scaled frames is 7.2.
    EXPECT_NEAR(momentum->velocity(), 12 / (100.0 / 15 / 4), 1e-9);
}

} // namespace
} // namespace qz
