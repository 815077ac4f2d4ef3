/*
 * Maps between latitude/longitude, planar Mercator units and tile pixels. Tile queries scale tile
 * indices by tileSize and pass them through pixelsToMeters, so an override of that method also
 * moves tileBounds and tileCenter. The world-position methods return constants here and ignore
 * their arguments.
 */
#include "Math/Projection.h"

#include "Tiles/MapTileCoord.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qz {

Vector2 Projection::latLonToMeters(const LatLon &latLon) const {
    const double x = latLon.lon() * halfCircumferenceMeters / 180;
    // Latitude isn't clamped and must stay short of ±90, where y diverges; the equator gives
    // tan(π/4), so y is about 0.
    const double y =
        std::log(std::tan(latLon.lat() * std::numbers::pi / 360 + std::numbers::pi / 4)) * EARTH_RADIUS;
    return {x, y};
}

LatLon Projection::metersToLatLon(const Vector2 &meters) const {
    const double lat =
        (2 * std::atan(std::exp(meters.y / EARTH_RADIUS)) - std::numbers::pi / 2) * 180 / std::numbers::pi;
    const double lon = meters.x / halfCircumferenceMeters * 180;
    return {lat, lon, 0};
}

Vector2 Projection::pixelsToMeters(const Vector2 &point, double zoom) const {
    const auto level = static_cast<int>(zoom);
    // At level 0 a pixel spans 32060.01 / 256 ≈ 125.2 units with the default sizes; each further
    // level halves that.
    const double resolution = (2 * halfCircumferenceMeters / tileSize) / std::ldexp(1.0, level);
    return {point.x * resolution - halfCircumferenceMeters, point.y * resolution - halfCircumferenceMeters};
}

Rect Projection::tileBounds(const MapTileCoord &coord) const {
    const double z = coord.z();
    const Vector2 a = pixelsToMeters({tileSize * coord.x(), tileSize * coord.y()}, z);
    const Vector2 b = pixelsToMeters({tileSize * (coord.x() + 1), tileSize * (coord.y() + 1)}, z);
    // Taking min and abs keeps the origin at the minimum corner even if an override flips an axis.
    return Rect({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)});
}

Vector2 Projection::tileCenter(const MapTileCoord &coord) const {
    return pixelsToMeters({tileSize * (coord.x() + 0.5), tileSize * (coord.y() + 0.5)}, coord.z());
}

Vector3 Projection::metersToWorldPosition(const Vector2 &) const {
    return Vector3::zero();
}

Vector3 Projection::latLonToWorldPosition(const LatLon &, std::optional<double>) const {
    return Vector3::zero();
}

LatLon Projection::worldPositionToLatLon(const Vector3 &) const {
    return LatLon(0, 0, 0);
}

} // namespace qz
