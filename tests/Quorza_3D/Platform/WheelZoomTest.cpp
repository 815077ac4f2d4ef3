/*
 * Feeds wheel notches into a real pinch recognizer and checks the camera height that results. Each
 * scroll() reaches the map through the recognizer, whose action calls the pinch handler, so the
 * tests cover the whole path from wheel to camera. A burst is a run of scroll() calls closed by
 * endBurst(), after which the map is updated frame by frame before the height is read. The second
 * test checks that the wheel neither disturbs nor ends a pinch that something else began.
 */
#include "Platform/WheelZoom.h"

#include "Camera/MapCamera.h"
#include "Camera/PinchGestureHandler.h"
#include "Map.h"
#include "Platform/Gestures/PinchGestureRecognizer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace quorza {
namespace {

constexpr double FRAME = 1.0 / 30;

// The map's pinch as the map view wires it, fed by the wheel.
struct WheelZoomTest : testing::Test {
    qz::Map map{{}, 800, 600};
    // The map, recognizer and handler are declared in this order because each is built from the
    // ones before it.
    qz::MapCamera &camera = map.camera();
    std::shared_ptr<qz::PinchGestureRecognizer> pinch = std::make_shared<qz::PinchGestureRecognizer>();
    std::shared_ptr<qz::PinchGestureHandler> handler = std::make_shared<qz::PinchGestureHandler>(map, pinch);
    WheelZoom wheel;

    WheelZoomTest() {
        pinch->setAction([this](qz::GestureRecognizer &) { handler->handle(); });
        map.update(FRAME);
    }
};

TEST_F(WheelZoomTest, ABurstZoomsByItsNotchesAndNoFurther) {
    struct Case {
        const char *name;
        int notches;
        double span; // seconds from the first notch to the last
        qz::Vector2 location;
    };
    const Case cases[] = {
        {"4 notches in 120 ms", 4, 0.12, {400, 300}},
        {"5 notches in 100 ms", 5, 0.1, {430, 280}},
        {"3 notches out in 90 ms", -3, 0.09, {400, 300}},
        {"5 notches over space", 5, 0.1, {10, 10}},
    };
    double t = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        camera.setHeightAboveEarth(6000);
        map.update(FRAME);
        const int steps = std::abs(c.notches);
        // The notches are spread evenly over the span: 4 in 0.12 s come 0.04 s apart. A case needs
        // at least two notches, since the divisor is steps - 1.
        for (int k = 0; k < steps; ++k)
            wheel.scroll(*pinch, c.notches > 0 ? 1 : -1, c.location, t + c.span * k / (steps - 1));
        wheel.endBurst(*pinch, t + c.span);
        // Two seconds of frames let any motion that outlasts the burst show up in the height.
        for (int frame = 0; frame < 60; ++frame)
            map.update(FRAME);
        // Notches out are negative, so -3 multiplies the height by the cube of ZOOM_PER_NOTCH.
        EXPECT_NEAR(camera.heightAboveEarth(), 6000 / std::pow(WheelZoom::ZOOM_PER_NOTCH, c.notches), 1e-6);
        t += 1;
    }
}

TEST_F(WheelZoomTest, LeavesAPinchItDidNotStartAlone) {
    // Fingers on the screen hold the pinch: the wheel waits.
    pinch->touchesBegan(std::vector<qz::GestureTouch>{{1, {380, 300}}, {2, {420, 300}}}, 0);
    const double height = camera.heightAboveEarth();
    wheel.scroll(*pinch, 1, {400, 300}, 0.1);
    EXPECT_FALSE(pinch->isDirect());
    EXPECT_EQ(camera.heightAboveEarth(), height);
    pinch->touchesEnded(std::vector<qz::GestureTouch>{{1, {380, 300}}, {2, {420, 300}}}, 0.2);

    // A trackpad pinch under way is not the wheel's to end.
    pinch->beginDirectGesture({400, 300}, 1);
    wheel.scroll(*pinch, 1, {400, 300}, 1.1);
    EXPECT_EQ(camera.heightAboveEarth(), height);
    wheel.endBurst(*pinch, 1.2);
    EXPECT_TRUE(pinch->isDirect());
}

} // namespace
} // namespace quorza
