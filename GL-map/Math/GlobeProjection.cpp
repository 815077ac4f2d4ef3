/*
 * Converts between map coordinates and points on the globe: both forward conversions reduce to an
 * angle pair and a radius for one spherical mapping, and the reverse recovers angles and height
 * from a vector.
 */
#include "Math/GlobeProjection.h"

#include <cmath>

namespace qz {

namespace {
Vector3 sphereMapping(double latRad, double lonRad, double radius) {
    const double cosLat = std::cos(latRad);
    return {radius * std::sin(lonRad) * cosLat, radius * std::sin(latRad),
            radius * std::cos(lonRad) * cosLat};
}
} // namespace

Vector3 GlobeProjection::metersToWorldPosition(const Vector2 &meters) const {
    const LatLon latLon = metersToLatLon(meters);
    return sphereMapping(latLon.latRad(), latLon.lonRad(), EARTH_RADIUS);
}

Vector3 GlobeProjection::latLonToWorldPosition(const LatLon &latLon, std::optional<double> height) const {
    // An explicit height replaces the one in latLon and is in world units, not metres.
    return sphereMapping(latLon.latRad(), latLon.lonRad(),
                         EARTH_RADIUS + height.value_or(latLon.scaledHeight()));
}

LatLon GlobeProjection::worldPositionToLatLon(const Vector3 &position) const {
    // The length gives height: 0.8 units above the surface is 0.8 / 0.0008 = 1000 metres.
    const double r = position.length();
    const double lat = std::asin(position.y / r) * RAD2DEG;
    const double lon = std::atan2(position.x, position.z) * RAD2DEG;
    return {lat, lon, (r - EARTH_RADIUS) / METER_SCALE};
}

} // namespace qz
