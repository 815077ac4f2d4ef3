/*
 * Turns sparse position reports into a continuous drawn pose. A fix is worked out by prepareFix(),
 * which changes nothing in the motion, then stored by takeFix(); step() afterwards advances the
 * pose to a given time. The pose belongs to the caller and goes into takeFix() and step(), so a
 * blend starts from what was last drawn. Speed, altitude, heading and vertical rate must be filled
 * in before prepareFix(), which reads them from the motion.
 */
#include "PlaneMotion.h"

#include "Math/Easing.h"
#include "Math/Math.h"
#include "Math/Projection.h"
#include "Math/Quaternion.h"
#include "Units.h"

#include <array>
#include <cmath>
#include <utility>

namespace quorza {

PlaneMotion::PlaneMotion(const qz::LatLon &coordinate, double time)
    : lastAccurateCoordinate(coordinate), lastAccurateUpdateTS(time) {}

// The height of the result comes from `altitude` and the vertical rate; the height in `from` is
// not used.
qz::LatLon PlaneMotion::estimatedCoordinate(const qz::LatLon &from, double offset, double heading,
                                            double time) const {
    // The age of the fix plus the offset. The absolute value moves the aircraft forwards even when
    // the fix is stamped later than `time`.
    const double dt = std::abs(offset + time - lastAccurateUpdateTS);
    const double a = altitude.value_or(0) * FEET_TO_METRES;
    const double climbed = vertRate.value_or(0) * dt + a;
    // A climb that overflows falls back to the reported altitude, since clamping cannot repair a
    // NaN.
    const double h = std::isfinite(climbed) ? qz::Math::clamp(climbed, 0, MAXIMUM_HEIGHT) : a;
    const double travelled = dt * speed.value_or(0) * KNOTS_TO_METRES_PER_SECOND;
    // On or near the ground with an old fix: the aircraft has most likely stopped. Numbers from the
    // service that overflow with the time leave it where it was too.
    const bool stopped =
        h <= 0 || (h <= GROUND_HEIGHT && dt > STALE_GROUND_FIX_AGE) || !std::isfinite(travelled);
    const double distance = stopped ? 0 : travelled;
    qz::LatLon result = from.coordinateWithHeadingAndDistanceFrom(heading, distance);
    // The floor comes after the stopped test, which needs to see a height of 0.
    result.setHeight(std::max(stopped ? a : h, MINIMUM_HEIGHT));
    return result;
}

// Positive when climbing: 50 m up over 1000 m of ground gives atan(0.05), about 0.05 rad. No
// ground distance gives 0, which also avoids a division by zero.
double PlaneMotion::climbAngle(const qz::Vector3 &from, const qz::Vector3 &to) const {
    if (pitchLocked)
        return 0;
    // Turned so that the local up at `from` is +Y.
    const qz::Quaternion toLocal = qz::Quaternion::fromUnitVectors(from.normalized(), qz::Vector3(0, 1, 0));
    const qz::Vector3 d = toLocal.rotate(to - from);
    const double ground = std::hypot(d.x, d.z);
    if (d.y == 0 || ground == 0)
        return 0;
    return std::atan(d.y / ground);
}

PlaneFix PlaneMotion::prepareFix(qz::LatLon coordinate, double now, double fixTime,
                                 const qz::Projection &projection) const {
    // The estimates run on a copy carrying the new fix time and vertical rate, so this motion
    // stays as it is until takeFix().
    PlaneMotion fixed = *this;
    if (coordinate.height() <= GROUND_HEIGHT || speed.value_or(0) <= 0)
        fixed.vertRate = 0;
    coordinate.setHeight(std::max(coordinate.height(), MINIMUM_HEIGHT));
    fixed.lastAccurateUpdateTS = fixTime;

    PlaneFix fix;
    fix.coordinate = coordinate;
    fix.fixTime = fixTime;
    fix.now = now;
    fix.vertRate = fixed.vertRate;
    fix.yaw = heading.value_or(0) * qz::DEG2RAD;
    // With `fixTime` as both the time and the copy's last update, only the offset counts: a fix 5
    // s old is moved on by 6 s here and by 16 s for the end coordinate.
    fix.startCoordinate =
        fixed.estimatedCoordinate(coordinate, now - fixTime + BLEND_DURATION, fix.yaw, fixTime);
    fix.endCoordinate = fixed.estimatedCoordinate(coordinate, now - fixTime + 11, fix.yaw, fixTime);
    fix.startPosition = projection.latLonToWorldPosition(fix.startCoordinate);
    fix.pitch = climbAngle(fix.startPosition, projection.latLonToWorldPosition(fix.endCoordinate));
    return fix;
}

void PlaneMotion::takeFix(const PlaneFix &fix, PlanePose &pose) {
    vertRate = fix.vertRate;
    lastAccurateCoordinate = fix.coordinate;
    lastAccurateUpdateTS = fix.fixTime;
    const double pitch = pitchLocked ? 0 : fix.pitch;
    // A new blend replaces an unfinished one. The initialiser goes by position and must keep the
    // field order of PlaneInterpolator, as swapped doubles would still compile.
    if (hasHadInitialDataUpdate) {
        interpolator = PlaneInterpolator{
            pose.pitch,        pitch,         pose.yaw,          fix.yaw, fix.startCoordinate,
            fix.endCoordinate, pose.position, fix.startPosition, fix.now, fix.now + BLEND_DURATION};
        return;
    }
    pose.pitch = pitch;
    pose.yaw = fix.yaw;
    pose.position = fix.startPosition;
    hasHadInitialDataUpdate = true;
}

void PlaneMotion::applyFix(qz::LatLon coordinate, double now, double fixTime, PlanePose &pose,
                           const qz::Projection &projection) {
    takeFix(prepareFix(coordinate, now, fixTime, projection), pose);
}

qz::LatLon PlaneMotion::step(double now, PlanePose &pose, const qz::Projection &projection) {
    // Uses the yaw left by the previous step. During a blend the returned coordinate is still the
    // dead-reckoned one, not the blended position.
    const qz::LatLon coordinate = estimatedCoordinate(lastAccurateCoordinate, 0, pose.yaw, now);
    if (!interpolator) {
        pose.position = projection.latLonToWorldPosition(coordinate);
    } else {
        const PlaneInterpolator &blend = *interpolator;
        const double j = (now - blend.startTime) / (blend.endTime - blend.startTime);
        // The end position was reckoned for this very end time, so plain dead reckoning carries on
        // from it at the next step.
        if (j >= 1) {
            pose.pitch = blend.endPitch;
            pose.yaw = blend.endYaw;
            pose.position = blend.endPosition;
            // `blend` refers into the interpolator, so this reset has to come after the last read.
            interpolator.reset();
        } else {
            pose.pitch = qz::Easing::lerp(blend.startPitch, blend.endPitch, j);
            pose.yaw = qz::Easing::lerpAngle(blend.startYaw, blend.endYaw, j);
            pose.position = blend.startPosition.interpolated(blend.endPosition, j);
        }
    }
    lastEstimationUpdateTS = now;
    return coordinate;
}

qz::Color altitudeColor(double feet) {
    static constexpr std::array<std::pair<double, qz::Color>, 2> RAMP{{
        {0, qz::Color(0, 0, 1, 1)},
        {35000, qz::Color(1, 0, 0, 1)},
    }};
    return qz::Color::fromMap(RAMP, feet);
}

} // namespace quorza
