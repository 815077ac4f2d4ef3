/*
 * Spherical geometry between positions: distance, interpolation, destination and bearing. The
 * calculations read the stored radians, so these must agree with the degrees, and they leave
 * height out. Methods that return a position convert back to degrees, from which the constructor
 * derives the radians again.
 */
#include "Math/LatLon.h"

#include <cmath>

namespace qz {

double LatLon::distanceFrom(const LatLon &other) const {
    const double sinHalfDLat = std::sin((other.latRad_ - latRad_) / 2);
    const double sinHalfDLon = std::sin((other.lonRad_ - lonRad_) / 2);
    const double a =
        sinHalfDLat * sinHalfDLat + std::cos(latRad_) * std::cos(other.latRad_) * sinHalfDLon * sinHalfDLon;
    return 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a)) * EARTH_RADIUS_UNSCALED;
}

LatLon LatLon::interpolate(const LatLon &other, double progress) const {
    const double lat1 = latRad_;
    const double lon1 = lonRad_;
    const double lat2 = other.latRad_;
    const double lon2 = other.lonRad_;
    // The slerp weights divide by sin d, which is 0 for equal positions.
    if (lat1 == lat2 && lon1 == lon2) {
        return other;
    }
    const double sinHalfDLat = std::sin((lat1 - lat2) / 2);
    const double sinHalfDLon = std::sin((lon1 - lon2) / 2);
    // The angle between the two positions, from the same haversine term as distanceFrom but
    // without the radius.
    const double d = 2 * std::asin(std::sqrt(sinHalfDLat * sinHalfDLat +
                                             std::cos(lat1) * std::cos(lat2) * sinHalfDLon * sinHalfDLon));
    // Progress 0 gives weights 1 and 0, progress 1 gives 0 and 1; in between, the weighted sum of
    // the two unit vectors stays on the unit sphere.
    const double a = std::sin((1 - progress) * d) / std::sin(d);
    const double b = std::sin(progress * d) / std::sin(d);
    const double x = a * std::cos(lat1) * std::cos(lon1) + b * std::cos(lat2) * std::cos(lon2);
    const double y = a * std::cos(lat1) * std::sin(lon1) + b * std::cos(lat2) * std::sin(lon2);
    const double z = a * std::sin(lat1) + b * std::sin(lat2);
    const double lat = std::atan2(z, std::sqrt(x * x + y * y));
    const double lon = std::atan2(y, x);
    return {lat * RAD2DEG, lon * RAD2DEG, height_};
}

LatLon LatLon::coordinateWithHeadingAndDistanceFrom(double heading, double distance) const {
    // Dividing by the radius turns the distance into an angle at the earth's centre.
    const double delta = distance / EARTH_RADIUS_UNSCALED;
    const double lat2 = std::asin(std::sin(latRad_) * std::cos(delta) +
                                  std::cos(latRad_) * std::sin(delta) * std::cos(heading));
    // The sum is not wrapped: 2 degrees east along the equator from longitude 179 gives 181.
    const double lon2 = lonRad_ + std::atan2(std::sin(heading) * std::sin(delta) * std::cos(latRad_),
                                             std::cos(delta) - std::sin(latRad_) * std::sin(lat2));
    return {lat2 * RAD2DEG, lon2 * RAD2DEG, height_};
}

double LatLon::headingToFaceCoordinate(const LatLon &other) const {
    const double dLon = other.lonRad_ - lonRad_;
    const double y = std::sin(dLon) * std::cos(other.latRad_);
    const double x = std::cos(latRad_) * std::sin(other.latRad_) -
                     std::sin(latRad_) * std::cos(other.latRad_) * std::cos(dLon);
    // Degrees come out here, but coordinateWithHeadingAndDistanceFrom takes radians, so convert
    // before passing one to the other.
    return std::atan2(y, x) * RAD2DEG;
}

} // namespace qz
