/*
 * Checks the arithmetic that moves an aircraft between fixes, without a map or markers.
 * estimatedCoordinate() reckons a position from the last fix, applyFix() takes in a new one and
 * step() advances the drawn pose, which the caller owns and passes in each time. The first fix
 * places the pose outright; a later one starts a one-second blend, after which step() goes back to
 * reckoning from the fix. Further tests cover pitch, track colours and numbers too large to
 * multiply.
 */
#include "PlaneMotion.h"

#include "Math/Constants.h"
#include "Math/GlobeProjection.h"

#include <cmath>
#include <gtest/gtest.h>

namespace quorza {
namespace {

constexpr double FIX_TIME = 1'800'000'000;

// Altitude stays in feet and speed in knots, while the coordinate's height is in metres and the
// vertical rate in metres per second: 3000 ft/min becomes 3000 / 60 * 0.3048 = 15.24.
PlaneMotion aircraft(double feet, double knots, double feetPerMinute = 0, double heading = 90) {
    PlaneMotion motion(qz::LatLon(50, 8, feet * 0.3048), FIX_TIME);
    motion.altitude = feet;
    motion.speed = knots;
    motion.heading = heading;
    motion.vertRate = feetPerMinute / 60 * 0.3048;
    return motion;
}

TEST(PlaneMotionTest, DeadReckonsAlongTheTrackUnlessOnOrNearTheGroundWithAnOldFix) {
    struct Case {
        const char *name;
        double feet, knots, feetPerMinute, age;
        double metres; // distance travelled
        double height; // metres
    };
    // In the climb, 60000 ft is 18288 m and 200 s at 15.24 m/s add 3048 m, which makes 21336 m and
    // is cut to 19812 m, or 65,000 ft. In the descent, 30.48 m less 152.4 m would lie below the
    // ground, so neither place nor height changes. The two cases at 200 ft put the age limit near
    // the ground between 15 and 25 s.
    const Case cases[] = {
        {"cruising: speed times age", 35000, 480, 0, 10, 10 * 480 * 0.514444444, 35000 * 0.3048},
        {"on the ground: not moved, drawn at 3.5 m", 0, 150, 0, 30, 0, 3.5},
        {"200 ft, fix 25 s old: stopped", 200, 140, 0, 25, 0, 200 * 0.3048},
        {"200 ft, fix 15 s old: moving", 200, 140, 0, 15, 15 * 140 * 0.514444444, 200 * 0.3048},
        {"climbing 3000 ft/min from 60,000 ft: capped at 65,000 ft", 60000, 300, 3000, 200,
         200 * 300 * 0.514444444, 19812},
        {"descending below the ground: not moved", 100, 140, -3000, 10, 0, 100 * 0.3048},
        {"a fix from the future counts by its distance in time", 35000, 480, 0, -10, 10 * 480 * 0.514444444,
         35000 * 0.3048},
    };
    for (const auto &c : cases) {
        const PlaneMotion motion = aircraft(c.feet, c.knots, c.feetPerMinute);
        const qz::LatLon estimate =
            motion.estimatedCoordinate(motion.lastAccurateCoordinate, 0, 90 * qz::DEG2RAD, FIX_TIME + c.age);
        // Leaves the height out, so that the distance is measured along the ground.
        const qz::LatLon ground(estimate.lat(), estimate.lon());
        // One part in a thousand, plus a micrometre so that the cases that do not move still have
        // some tolerance.
        EXPECT_NEAR(qz::LatLon(50, 8).distanceFrom(ground), c.metres, 1e-3 * c.metres + 1e-6) << c.name;
        EXPECT_NEAR(estimate.height(), c.height, 1e-9) << c.name;
        if (c.metres > 0) {
            EXPECT_GT(estimate.lon(), 8) << c.name << ": heading east";
        }
    }
}

TEST(PlaneMotionTest, TheFirstFixPlacesTheAircraftAndTheNextBlendsOverOneSecond) {
    const qz::GlobeProjection projection;
    PlaneMotion motion = aircraft(35000, 480);
    PlanePose pose;
    const double now = FIX_TIME + 2;
    // The pose is set for one second after now, not for now itself, as the expected position below
    // shows.
    motion.applyFix(qz::LatLon(50, 8, 35000 * 0.3048), now, FIX_TIME, pose, projection);
    EXPECT_TRUE(motion.hasHadInitialDataUpdate);
    EXPECT_FALSE(motion.interpolator);
    EXPECT_DOUBLE_EQ(pose.yaw, 90 * qz::DEG2RAD);
    // One second after now, three seconds after the fix.
    const qz::LatLon expected =
        motion.estimatedCoordinate(motion.lastAccurateCoordinate, 3, pose.yaw, FIX_TIME);
    EXPECT_TRUE(approxEqual(pose.position, projection.latLonToWorldPosition(expected)));

    // The next fix, reported ahead of the drawn aircraft, turning north.
    const PlanePose drawn = pose;
    // The heading has to change before applyFix(), which takes the yaw to blend towards from it.
    motion.heading = 0;
    const double later = FIX_TIME + 12;
    motion.applyFix(qz::LatLon(50.01, 8.2, 35000 * 0.3048), later, FIX_TIME + 11, pose, projection);
    ASSERT_TRUE(motion.interpolator);
    EXPECT_TRUE(approxEqual(pose.position, drawn.position)) << "no jump";
    EXPECT_EQ(motion.interpolator->endTime - motion.interpolator->startTime, 1);

    motion.step(later + 0.5, pose, projection);
    EXPECT_TRUE(
        approxEqual(pose.position, drawn.position.interpolated(motion.interpolator->endPosition, 0.5)));
    // Halfway between the old yaw of 90 degrees and the new one of 0.
    EXPECT_NEAR(pose.yaw, 45 * qz::DEG2RAD, 1e-12);
    // Copied out first, because the step that ends the blend also clears the interpolator.
    const qz::Vector3 end = motion.interpolator->endPosition;
    motion.step(later + 1, pose, projection);
    EXPECT_FALSE(motion.interpolator) << "the blend is over at exactly one second";
    EXPECT_EQ(pose.position, end);
    EXPECT_EQ(pose.yaw, 0);
    EXPECT_EQ(motion.lastEstimationUpdateTS, later + 1);

    // Afterwards the aircraft is dead-reckoned from the fix.
    const qz::LatLon estimate = motion.step(later + 5, pose, projection);
    EXPECT_TRUE(approxEqual(pose.position, projection.latLonToWorldPosition(estimate)));
    // The heading is now north, so the latitude grows beyond that of the fix.
    EXPECT_GT(estimate.lat(), 50.01);
}

TEST(PlaneMotionTest, YawBlendsTheShortWayRound) {
    const qz::GlobeProjection projection;
    PlaneMotion motion = aircraft(35000, 480, 0, 350);
    PlanePose pose;
    motion.applyFix(motion.lastAccurateCoordinate, FIX_TIME, FIX_TIME, pose, projection);
    motion.heading = 10;
    motion.applyFix(motion.lastAccurateCoordinate, FIX_TIME + 10, FIX_TIME + 10, pose, projection);
    motion.step(FIX_TIME + 10.5, pose, projection);
    // Halfway from 350° to 10° is north, not south.
    EXPECT_NEAR(std::remainder(pose.yaw, 2 * std::numbers::pi), 0, 1e-12);
}

TEST(PlaneMotionTest, PitchFollowsTheClimbExceptForHelicopters) {
    struct Case {
        const char *name;
        double feet, feetPerMinute;
        bool pitchLocked;
        int sign;
    };
    // 2500 ft/min is 12.7 m/s against some 129 m/s forward, a slope of about 0.1 rad, well clear
    // of the 0.05 asked for below.
    const Case cases[] = {
        {"climbing", 10000, 2500, false, 1},
        {"descending", 10000, -2500, false, -1},
        {"level", 10000, 0, false, 0},
        {"a helicopter climbing", 3000, 2500, true, 0},
        {"near the ground the vertical rate is dropped", 200, 2500, false, 0},
    };
    const qz::GlobeProjection projection;
    for (const auto &c : cases) {
        PlaneMotion motion = aircraft(c.feet, 250, c.feetPerMinute);
        motion.pitchLocked = c.pitchLocked;
        PlanePose pose;
        motion.applyFix(motion.lastAccurateCoordinate, FIX_TIME, FIX_TIME, pose, projection);
        if (c.sign == 0)
            EXPECT_NEAR(pose.pitch, 0, 1e-3) << c.name << ": the chord across the curved globe dips a little";
        else
            EXPECT_GT(pose.pitch * c.sign, 0.05) << c.name;
    }
}

TEST(PlaneMotionTest, TracksAreColouredFromBlueOnTheGroundToRedAtCruise) {
    // Altitudes outside 0 to 35000 ft take the colour of the nearer end.
    EXPECT_EQ(altitudeColor(0), qz::Color(0, 0, 1, 1));
    EXPECT_EQ(altitudeColor(-100), qz::Color(0, 0, 1, 1));
    EXPECT_EQ(altitudeColor(35000), qz::Color(1, 0, 0, 1));
    EXPECT_EQ(altitudeColor(41000), qz::Color(1, 0, 0, 1));
    // The hue runs through the rainbow: halfway is green.
    EXPECT_TRUE(approxEqual(altitudeColor(17500), qz::Color(0, 1, 0, 1)));
}

// Numbers a service may send that overflow when multiplied by a time: the aircraft stays on the
// globe (not moved) rather than going to infinity.
TEST(PlaneMotionTest, OverflowingSpeedsAndTimesLeaveTheAircraftWhereItWas) {
    struct Case {
        const char *name;
        double knots, feetPerMinute, fixTime, time;
    };
    // The first speed is still finite in metres per second, but ten seconds of it exceed the
    // largest double, about 1.8e308. In the last case the subtraction overflows by itself: 1.7e308
    // + 1.7e308.
    const Case cases[] = {
        {"a speed near the largest double", 1e308, 0, FIX_TIME, FIX_TIME + 10},
        {"a vertical rate near the largest double", 450, 1e308, FIX_TIME, FIX_TIME + 10},
        {"fix times at the ends of the doubles", 450, 1000, -1.7e308, 1.7e308},
    };
    for (const auto &c : cases) {
        PlaneMotion motion = aircraft(35000, c.knots, c.feetPerMinute);
        // Overrides the fix time that aircraft() sets, as the last case needs one at the far end
        // of the range.
        motion.lastAccurateUpdateTS = c.fixTime;
        const qz::LatLon estimate =
            motion.estimatedCoordinate(motion.lastAccurateCoordinate, 0, 90 * qz::DEG2RAD, c.time);
        // isfinite is false for NaN as well as for infinity, so a result such as infinity times
        // zero would also be caught.
        EXPECT_TRUE(std::isfinite(estimate.lat()) && std::isfinite(estimate.lon()) &&
                    std::isfinite(estimate.height()))
            << c.name;
    }
}

} // namespace
} // namespace quorza
