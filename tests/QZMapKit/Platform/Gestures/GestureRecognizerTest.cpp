/*
 * Feeds made-up touches with explicit times to the pan, pinch, rotation and two-finger drag
 * recognizers and compares the states they report with the expected ones. A gesture starts as
 * possible, reports began once the movement is large enough, then changed, and finally ended or
 * cancelled; one that is refused or broken off early becomes failed without a report. After the
 * last finger lifts, the recognizer must be back at possible, ready for the next gesture. Direct
 * gestures take the same path but are driven by the host and not by fingers.
 */
#include "Platform/Gestures/PanGestureRecognizer.h"
#include "Platform/Gestures/PinchGestureRecognizer.h"
#include "Platform/Gestures/RotationGestureRecognizer.h"
#include "Platform/Gestures/TwoFingerDragGestureRecognizer.h"

#include "Math/Constants.h"
#include "Platform/Gestures/GestureTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace qz {
namespace {

using test::ActionLog;
using test::State;
using test::Touches;
using test::twoFingers;

// The log must be declared before the recognizer, because members are built in that order and pan
// takes its action from the log.
struct PanFixture : testing::Test {
    ActionLog log;
    PanGestureRecognizer pan{log.action()};

    // Leaves the finger down. For a drag of 100 points the halfway move already begins the pan and
    // the second one reports changed, so the log gains two states.
    void drag(std::int64_t id, Vector2 from, Vector2 to, double t0) {
        pan.touchesBegan(Touches{{id, from}}, t0);
        pan.touchesMoved(Touches{{id, (from + to) / 2}}, t0 + 0.01);
        pan.touchesMoved(Touches{{id, to}}, t0 + 0.02);
    }
};

TEST_F(PanFixture, BeginsAfterTenPointsAndEndsWithTheLastFinger) {
    pan.touchesBegan(Touches{{7, {100, 100}}}, 0);
    // About 5.8 points from the touch-down, still short of the ten needed.
    pan.touchesMoved(Touches{{7, {105, 103}}}, 0.01);
    EXPECT_TRUE(log.states.empty());
    pan.touchesMoved(Touches{{7, {112, 100}}}, 0.02);
    pan.touchesMoved(Touches{{7, {130, 100}}}, 0.04);
    // Counted from the touch-down at x = 100, not from x = 112 where the pan began.
    EXPECT_EQ(pan.translation(), Vector2(30, 0));
    // The last move covers 130 - 112 = 18 points in 0.02 s, that is 900 points per second.
    EXPECT_NEAR(pan.velocity().x, 18 / 0.02, 1e-6);

    // The lifting finger still counts, at its final location, while the end is reported.
    std::size_t touchesAtEnd = 0;
    Vector2 locationAtEnd;
    // Replaces the log's own action, so it has to record the states itself to keep the sequence
    // complete.
    pan.setAction([&](GestureRecognizer &r) {
        log.states.push_back(r.state());
        touchesAtEnd = r.numberOfTouches();
        locationAtEnd = r.location();
    });
    pan.touchesEnded(Touches{{7, {140, 100}}}, 0.05);
    EXPECT_EQ(log.states, (std::vector{State::began, State::changed, State::ended}));
    EXPECT_EQ(touchesAtEnd, 1u);
    EXPECT_EQ(locationAtEnd, Vector2(140, 100));
    // The action saw ended with one finger; by the time touchesEnded returns, the recognizer has
    // reset itself.
    EXPECT_EQ(pan.state(), State::possible);
    EXPECT_EQ(pan.numberOfTouches(), 0u);
    EXPECT_EQ(pan.translation(), Vector2::zero());
}

TEST_F(PanFixture, FingerCountOutsideTheLimitsIsReportedNotRefused) {
    pan.setMaximumNumberOfTouches(1);
    pan.touchesBegan(twoFingers({100, 100}, {200, 100}), 0);
    // Far enough to begin, but with two fingers down and a maximum of one the pan waits. It does
    // not fail, so lifting a finger can still let it begin.
    pan.touchesMoved(twoFingers({150, 100}, {250, 100}), 0.1);
    EXPECT_TRUE(log.states.empty());
    pan.touchesEnded(Touches{{2, {250, 100}}}, 0.2);
    pan.touchesMoved(Touches{{1, {190, 100}}}, 0.3);
    EXPECT_EQ(log.states, std::vector{State::began});

    // A second finger joining shifts the centroid but not the translation.
    const Vector2 before = pan.translation();
    pan.touchesBegan(Touches{{3, {400, 400}}}, 0.4);
    pan.touchesMoved(Touches{{3, {410, 400}}}, 0.5);
    EXPECT_EQ(pan.numberOfTouches(), 2u);
    // The new finger pulls the centroid from (190, 100) to (295, 250), which must not count. Its
    // own move of 10 points shifts the centroid of two fingers by 10 / 2 = 5.
    EXPECT_EQ(pan.translation(), before + Vector2(5, 0));
    EXPECT_EQ(log.states.back(), State::changed);
}

TEST_F(PanFixture, OutOfOrderTouchesAreIgnored) {
    // None of these fingers ever touched down, so no call may add a finger or change the state.
    pan.touchesMoved(Touches{{1, {300, 300}}}, 0);
    pan.touchesEnded(Touches{{2, {300, 300}}}, 0.1);
    pan.touchesCancelled(Touches{{3, {300, 300}}}, 0.2);
    EXPECT_EQ(pan.state(), State::possible);
    EXPECT_EQ(pan.numberOfTouches(), 0u);

    // A touch-down repeated for the same finger moves it rather than adding one.
    pan.touchesBegan(Touches{{1, {100, 100}}}, 0.3);
    pan.touchesBegan(Touches{{1, {101, 100}}}, 0.4);
    EXPECT_EQ(pan.numberOfTouches(), 1u);
    pan.touchesMoved(Touches{{1, {150, 100}}}, 0.5);
    pan.touchesEnded(Touches{{1, {150, 100}}}, 0.6);
    // The finger has already lifted; a second end must not be reported again.
    pan.touchesEnded(Touches{{1, {150, 100}}}, 0.7);
    EXPECT_EQ(log.states, (std::vector{State::began, State::ended}));
    EXPECT_EQ(pan.state(), State::possible);
}

TEST_F(PanFixture, CancelledTouchesCancelTheGestureAndResetIt) {
    drag(1, {100, 100}, {200, 100}, 0);
    pan.touchesCancelled(Touches{{1, {200, 100}}}, 0.1);
    EXPECT_EQ(log.states.back(), State::cancelled);
    EXPECT_EQ(pan.state(), State::possible);

    // Cancelled before it began: it fails silently and waits for the other fingers to lift.
    log.states.clear();
    pan.touchesBegan(twoFingers({100, 100}, {120, 100}), 1);
    pan.touchesCancelled(Touches{{1, {100, 100}}}, 1.1);
    // Finger 2 is still down, so the recognizer stays failed, and its long move below must not
    // start a pan.
    EXPECT_EQ(pan.state(), State::failed);
    pan.touchesMoved(Touches{{2, {300, 100}}}, 1.2);
    pan.touchesEnded(Touches{{2, {300, 100}}}, 1.3);
    EXPECT_TRUE(log.states.empty());
    EXPECT_EQ(pan.state(), State::possible);
    drag(5, {100, 100}, {200, 100}, 2);
    EXPECT_EQ(log.states.front(), State::began);
}

TEST_F(PanFixture, DisablingCancelsAndForgetsTheFingers) {
    drag(1, {100, 100}, {200, 100}, 0);
    pan.setEnabled(false);
    EXPECT_EQ(log.states.back(), State::cancelled);
    EXPECT_EQ(pan.state(), State::possible);
    // The finger went down before the pan was disabled and has been forgotten, so its moves are
    // ignored now and also after enabling again. A new touch-down is needed.
    pan.touchesMoved(Touches{{1, {300, 100}}}, 0.1);
    pan.setEnabled(true);
    pan.touchesMoved(Touches{{1, {400, 100}}}, 0.2);
    pan.touchesEnded(Touches{{1, {400, 100}}}, 0.3);
    EXPECT_EQ(log.states, (std::vector{State::began, State::changed, State::cancelled}));
    drag(2, {100, 100}, {200, 100}, 1);
    // Three states from the first drag, plus began and changed from the second.
    EXPECT_EQ(log.states.size(), 5u);
}

TEST_F(PanFixture, TargetDisablingItsOwnRecognizerHearsTheCancelAfterReturning) {
    // Counts how deeply calls of the action are nested. A cancel reported from inside setEnabled
    // would show up with depth 2.
    int depth = 0;
    std::vector<std::pair<State, int>> calls;
    pan.setAction([&](GestureRecognizer &r) {
        ++depth;
        calls.emplace_back(r.state(), depth);
        if (r.state() == State::changed) {
            // Enabling again at once must not swallow the cancel, which is delivered after this
            // call of the action has returned.
            r.setEnabled(false);
            r.setEnabled(true);
        }
        --depth;
    });
    drag(1, {100, 100}, {200, 100}, 0);
    EXPECT_EQ(calls, (std::vector<std::pair<State, int>>{
                         {State::began, 1}, {State::changed, 1}, {State::cancelled, 1}}));
    EXPECT_EQ(pan.state(), State::possible);
    EXPECT_TRUE(pan.isEnabled());
}

TEST_F(PanFixture, DirectGestureMovesAMadeUpFinger) {
    pan.beginDirectGesture({100, 100}, 0);
    pan.updateDirect({130, 140}, 0.5);
    EXPECT_EQ(pan.translation(), Vector2(30, 40));
    // (30, 40) points in 0.5 s.
    EXPECT_EQ(pan.velocity(), Vector2(60, 80));
    EXPECT_EQ(pan.numberOfTouches(), 1u);
    EXPECT_EQ(pan.location(), Vector2(130, 140));
    // Fingers are ignored while the host drives the gesture.
    pan.touchesBegan(Touches{{1, {0, 0}}}, 0.6);
    EXPECT_EQ(pan.numberOfTouches(), 1u);
    pan.endDirectGesture(1);
    EXPECT_EQ(log.states, (std::vector{State::began, State::changed, State::ended}));
    EXPECT_EQ(pan.state(), State::possible);
    EXPECT_FALSE(pan.isDirect());

    // And a direct gesture cannot start while a finger is down, nor when the host refuses it.
    log.states.clear();
    pan.touchesBegan(Touches{{1, {0, 0}}}, 2);
    // Finger 1 is still down, so the call has no effect and the recognizer stays out of direct
    // mode.
    pan.beginDirectGesture({100, 100}, 2);
    EXPECT_FALSE(pan.isDirect());
    pan.touchesEnded(Touches{{1, {0, 0}}}, 2);
    pan.setShouldBegin([](const GestureRecognizer &) { return false; });
    pan.beginDirectGesture({100, 100}, 3);
    // After a refused start, updating and ending must do nothing, since the host may go on sending
    // them.
    pan.updateDirect({200, 100}, 3.1);
    pan.endDirectGesture(3.2);
    EXPECT_TRUE(log.states.empty());
    EXPECT_EQ(pan.state(), State::possible);
}

TEST(PanGestureRecognizerTest, RefusedGestureFailsUntilTheFingersLift) {
    ActionLog log;
    PanGestureRecognizer pan(log.action());
    bool allow = false;
    pan.setShouldBegin([&](const GestureRecognizer &) { return allow; });
    pan.touchesBegan(Touches{{1, {0, 0}}}, 0);
    pan.touchesMoved(Touches{{1, {50, 0}}}, 0.1);
    EXPECT_EQ(pan.state(), State::failed);
    // Permission that comes late does not revive a failed gesture; the finger has to lift first.
    allow = true;
    pan.touchesMoved(Touches{{1, {100, 0}}}, 0.2);
    EXPECT_TRUE(log.states.empty());
    pan.touchesEnded(Touches{{1, {100, 0}}}, 0.3);
    EXPECT_EQ(pan.state(), State::possible);
}

TEST(PinchGestureRecognizerTest, ScaleIsTheDistanceRatioSinceTouchDown) {
    ActionLog log;
    PinchGestureRecognizer pinch(log.action());
    pinch.touchesBegan(Touches{{1, {100, 100}}}, 0);
    pinch.touchesBegan(Touches{{2, {200, 100}}}, 0.01);
    // The distance grows from 100 to 105, too little to begin; the next move makes it 110 and is
    // enough.
    pinch.touchesMoved(twoFingers({95, 100}, {200, 100}), 0.02);
    EXPECT_TRUE(log.states.empty());
    pinch.touchesMoved(twoFingers({90, 100}, {200, 100}), 0.03);
    EXPECT_EQ(log.states, std::vector{State::began});
    pinch.touchesMoved(twoFingers({50, 100}, {250, 100}), 0.05);
    EXPECT_DOUBLE_EQ(pinch.scale(), 2);
    // The scale went from 110 / 100 = 1.1 to 200 / 100 = 2 in 0.02 s, that is 45 per second.
    EXPECT_NEAR(pinch.velocity(), (2 - 1.1) / 0.02, 1e-9);
    EXPECT_EQ(pinch.location(), Vector2(150, 100));

    // A third finger is counted but does not scale; lifting one of the pair ends the pinch.
    pinch.touchesBegan(Touches{{3, {400, 400}}}, 0.06);
    pinch.touchesMoved(Touches{{3, {500, 500}}}, 0.07);
    EXPECT_EQ(pinch.numberOfTouches(), 3u);
    EXPECT_DOUBLE_EQ(pinch.scale(), 2);
    pinch.touchesEnded(Touches{{1, {50, 100}}}, 0.08);
    // The second changed comes from the third finger, which is reported although the scale stays
    // at 2.
    EXPECT_EQ(log.states, (std::vector{State::began, State::changed, State::changed, State::ended}));
    // Two fingers are still down, so the state stays at ended and returns to possible when they
    // lift.
    EXPECT_EQ(pinch.state(), State::ended);
    pinch.touchesEnded(Touches{{2, {250, 100}}, {3, {500, 500}}}, 0.09);
    EXPECT_EQ(pinch.state(), State::possible);
    EXPECT_EQ(pinch.scale(), 1);
}

TEST(PinchGestureRecognizerTest, DirectScaleSpreadsTheMadeUpFingers) {
    ActionLog log;
    PinchGestureRecognizer pinch(log.action());
    pinch.beginDirectGesture({300, 200}, 0);
    pinch.updateDirect(1.5, {310, 200}, 0.25);
    EXPECT_EQ(pinch.numberOfTouches(), 2u);
    // The made-up fingers are 100 points apart at scale 1, so a scale of 1.5 puts them 150 apart.
    EXPECT_DOUBLE_EQ(pinch.location(0).distance(pinch.location(1)), 150);
    EXPECT_EQ(pinch.location(), Vector2(310, 200));
    // From 1 to 1.5 in 0.25 s.
    EXPECT_DOUBLE_EQ(pinch.velocity(), 2);
    pinch.cancelDirectGesture(0.5);
    EXPECT_EQ(log.states, (std::vector{State::began, State::changed, State::cancelled}));
    EXPECT_EQ(pinch.state(), State::possible);
}

TEST(RotationGestureRecognizerTest, RotationAccumulatesAcrossTheHalfTurn) {
    ActionLog log;
    RotationGestureRecognizer rotation(log.action());
    const Vector2 centre(300, 300);
    // Places the two fingers on opposite sides of the centre, 100 points from it, so that turning
    // the angle leaves their distance and centroid unchanged.
    auto fingersAt = [&](double angle) {
        const Vector2 arm(100 * std::cos(angle), 100 * std::sin(angle));
        return twoFingers(centre - arm, centre + arm);
    };
    rotation.touchesBegan(fingersAt(0), 0);
    // One degree is below the threshold, so nothing is reported yet.
    rotation.touchesMoved(fingersAt(1 * DEG2RAD), 0.1);
    EXPECT_TRUE(log.states.empty());
    double angle = 0;
    // Ten steps of 20 degrees end at 200. A single angle difference would wrap to -160 after the
    // half turn, so the recognizer has to add up the steps.
    for (int step = 1; step <= 10; ++step) {
        angle = step * 20 * DEG2RAD;
        rotation.touchesMoved(fingersAt(angle), 0.1 + step * 0.1);
    }
    EXPECT_EQ(log.states.front(), State::began);
    EXPECT_NEAR(rotation.rotation(), 200 * DEG2RAD, 1e-9);
    // The last step alone counts: 20 degrees in 0.1 s.
    EXPECT_NEAR(rotation.velocity(), 20 * DEG2RAD / 0.1, 1e-6);

    // Driven directly, the first finger's angle about the centre is the rotation.
    RotationGestureRecognizer direct;
    direct.beginDirectGesture(centre, 0);
    direct.updateDirect(0.7, centre, 0.1);
    const Vector2 arm = direct.location(0) - direct.location();
    EXPECT_NEAR(std::atan2(arm.y, arm.x), 0.7, 1e-12);
}

// Holds the recognizer with its log, which must come first because the recognizer's initializer
// uses it, and builds finger pairs from a centre point so that the tests can speak of the centre
// alone.
struct DragFixture : testing::Test {
    ActionLog log;
    TwoFingerDragGestureRecognizer drag{log.action()};

    // Two fingers 100 points apart side by side, their centre at (x, y), spread vertically by `spread`.
    void move(double x, double y, double t, double spread = 0) {
        drag.touchesMoved(twoFingers({x - 50, y - spread / 2}, {x + 50, y + spread / 2}), t);
    }
    void down(double x, double y, double t, double spread = 0) {
        drag.touchesBegan(twoFingers({x - 50, y - spread / 2}, {x + 50, y + spread / 2}), t);
    }
};

TEST_F(DragFixture, Recognition) {
    // The centre of the two fingers, the time and the vertical spread of one move.
    struct Step {
        double x, y, t, spread;
    };
    struct Case {
        const char *name;
        std::vector<Step> moves;
        std::vector<State> states;
        State finalState;
    };
    // The vertical delta lies just above 30 points: 31 begins a drag, 30 still waits. A spread of
    // 150 keeps a drag from beginning, and one of 126 cancels a running drag. In the turning case
    // the centre moves 40 points vertically, enough to begin, but seen from the origin its
    // direction goes from 11.3 to 78.7 degrees, a turn of 67.4, so it fails instead.
    const Case cases[] = {
        {"upward drag",
         {{400, 400, 0.0, 0}, {400, 360, 0.1, 0}, {400, 340, 0.15, 0}, {400, 300, 0.2, 0}},
         {State::began, State::changed, State::changed},
         State::changed},
        {"downward drag",
         {{400, 300, 0.0, 0}, {400, 331, 0.2, 0}, {400, 350, 0.3, 0}},
         {State::began, State::changed},
         State::changed},
        {"waits below the vertical delta",
         {{400, 400, 0.0, 0}, {400, 380, 0.1, 0}, {400, 370, 0.2, 0}},
         {},
         State::possible},
        {"fingers too far apart vertically",
         {{400, 400, 0.0, 150}, {400, 300, 0.1, 150}, {400, 200, 0.2, 150}},
         {},
         State::possible},
        {"first two samples 0.3 s apart",
         {{400, 400, 0.0, 0}, {400, 300, 0.3, 0}, {400, 200, 0.35, 0}},
         {},
         State::failed},
        {"centre turns by more than 45 degrees", {{50, 10, 0.0, 0}, {10, 50, 0.1, 0}}, {}, State::failed},
        {"fingers spread apart while dragging",
         {{400, 400, 0.0, 0}, {400, 350, 0.1, 0}, {400, 330, 0.15, 0}, {400, 320, 0.2, 126}},
         {State::began, State::changed, State::cancelled},
         State::cancelled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.states.clear();
        // The fingers go down 0.01 s before the first move and at the same place, so the first
        // entry of each case adds a sample without any movement.
        down(c.moves.front().x, c.moves.front().y, c.moves.front().t - 0.01, c.moves.front().spread);
        for (const Step &step : c.moves)
            move(step.x, step.y, step.t, step.spread);
        EXPECT_EQ(log.states, c.states);
        EXPECT_EQ(drag.state(), c.finalState);
        // Lifting both fingers resets the recognizer from whichever state the case left it in,
        // which the next case relies on. Their positions do not matter here.
        drag.touchesEnded(twoFingers({0, 0}, {0, 0}), 1);
        EXPECT_EQ(drag.state(), State::possible);
        EXPECT_FALSE(drag.prevTouch());
    }
}

TEST_F(DragFixture, LiftingAFingerEndsTheDragAndFailsAWaitingOne) {
    down(400, 400, 0);
    move(400, 400, 0.01);
    // 50 points upward, enough to begin; one lifted finger then ends the drag although the other
    // is still down.
    move(400, 350, 0.1);
    drag.touchesEnded(Touches{{1, {350, 350}}}, 0.2);
    EXPECT_EQ(log.states, (std::vector{State::began, State::ended}));
    // Lifts the remaining finger so that the second half starts from a fresh recognizer.
    drag.touchesEnded(Touches{{2, {450, 350}}}, 0.3);

    log.states.clear();
    down(400, 400, 1);
    // Ten points are too few to begin, so the lift that follows finds a waiting drag, which fails
    // without a report.
    move(400, 390, 1.1);
    drag.touchesEnded(Touches{{1, {350, 390}}}, 1.2);
    EXPECT_EQ(drag.state(), State::failed);
    EXPECT_TRUE(log.states.empty());
}

} // namespace
} // namespace qz
