#pragma once

#include "Math/Color.h"
#include "Math/LatLon.h"
#include "Math/Vector3.h"

#include <optional>

namespace qz {
class Projection;
}

namespace quorza {

// The blend from where an aircraft is drawn to where a new fix says it is, over one second.
struct PlaneInterpolator {
    double startPitch = 0;
    double endPitch = 0;
    double startYaw = 0;
    double endYaw = 0;
    // Dead-reckoned 1 and 11 seconds after the fix was applied; the climb between them is the pitch.
    qz::LatLon startCoordinate;
    qz::LatLon endCoordinate;
    qz::Vector3 startPosition;
    qz::Vector3 endPosition;
    double startTime = 0;
    double endTime = 0;
};

// Where and how an aircraft is drawn: world position, heading and climb angle in radians.
struct PlanePose {
    qz::Vector3 position;
    double yaw = 0;
    double pitch = 0;
};

// A fix worked out ahead of taking it (off the main thread for a whole reply): the fix as kept and
// where the aircraft will be one second after `now`, heading `yaw` and climbing at `pitch`.
struct PlaneFix {
    qz::LatLon coordinate;
    double fixTime = 0;
    double now = 0;
    // Metres per second; 0 near the ground or when not moving.
    std::optional<double> vertRate;
    double yaw = 0;
    double pitch = 0;
    qz::LatLon startCoordinate;
    qz::LatLon endCoordinate;
    qz::Vector3 startPosition;
};

// How one aircraft moves between position reports: dead reckoning from its last accurate fix with
// its speed, track and vertical rate, and a one-second blend to each new fix so that the drawn
// aircraft never jumps. Times are server seconds since 1970.
struct PlaneMotion {
    // Below this height (250 ft) an aircraft counts as on or near the ground.
    static constexpr double GROUND_HEIGHT = 76.2;
    // Models are drawn at least this high, so they never sink into the globe.
    static constexpr double MINIMUM_HEIGHT = 3.5;
    // 65,000 ft.
    static constexpr double MAXIMUM_HEIGHT = 19812;
    // A fix near the ground older than this is not moved on: the aircraft has probably stopped.
    static constexpr double STALE_GROUND_FIX_AGE = 20;
    static constexpr double BLEND_DURATION = 1;

    PlaneMotion(const qz::LatLon &coordinate, double time);

    // Where the aircraft would be `offset` seconds after `time`, coming from `from` along `heading`
    // (radians clockwise from north).
    qz::LatLon estimatedCoordinate(const qz::LatLon &from, double offset, double heading, double time) const;
    // Takes a new accurate fix at `now`. The first fix places `pose` at once; later ones start a
    // blend from `pose` as drawn.
    void applyFix(qz::LatLon coordinate, double now, double fixTime, PlanePose &pose,
                  const qz::Projection &projection);
    // The two halves of applyFix(): the work, with this motion's speeds, and the taking.
    PlaneFix prepareFix(qz::LatLon coordinate, double now, double fixTime,
                        const qz::Projection &projection) const;
    void takeFix(const PlaneFix &fix, PlanePose &pose);
    // One dead-reckoning step at `now`: moves `pose` (along the blend while there is one) and
    // returns the estimated coordinate.
    qz::LatLon step(double now, PlanePose &pose, const qz::Projection &projection);

    qz::LatLon lastAccurateCoordinate;
    double lastAccurateUpdateTS = 0;
    double lastEstimationUpdateTS = 0;
    bool hasHadInitialDataUpdate = false;
    // Helicopters never pitch.
    bool pitchLocked = false;
    // Knots.
    std::optional<double> speed;
    // Feet, at least 0.
    std::optional<double> altitude;
    // Degrees.
    std::optional<double> heading;
    // Metres per second.
    std::optional<double> vertRate;
    std::optional<PlaneInterpolator> interpolator;

private:
    double climbAngle(const qz::Vector3 &from, const qz::Vector3 &to) const;
};

// The colour of a track at a height in feet: blue on the ground, red from 35,000 ft.
qz::Color altitudeColor(double feet);

} // namespace quorza
