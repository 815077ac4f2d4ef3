/*
 * Projects coordinates onto a flat table with Mercator maths. fitToTile() must run before
 * latLonToWorldPosition(), because the factors start at 0 and would put every coordinate at the
 * same x and z.
 */
#include "AR/ARProjection.h"

#include <cmath>

namespace qz {

double ARProjection::mercatorOrdinate(double latRad) {
    return std::log(std::tan(latRad / 2 + M_PI / 4));
}

MapTileCoord ARProjection::latLonToTileCoord(const LatLon &latLon, int zoom) {
    const double n = std::exp2(zoom);
    const double phi = latLon.latRad();
    const double x = (latLon.lon() + 180) / 360 * n;
    const double y = n * (1 - std::log(1 / std::cos(phi) + std::tan(phi)) / M_PI) / 2;
    return MapTileCoord(static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y)), zoom);
}

void ARProjection::fitToTile(const MapTileCoord &tile) {
    const auto corners = tile.corners(*this);
    const LatLon &northWest = corners[0];
    const LatLon &northEast = corners[1];
    const LatLon &southEast = corners[2];
    // yMin is the north edge's ordinate and so the larger number. yFactor therefore comes out
    // negative, which makes z grow southwards: with a height of 0.2, north lands at -0.1 and south
    // at +0.1.
    yMin = mercatorOrdinate(northWest.latRad());
    yMax = mercatorOrdinate(southEast.latRad());
    xFactor = tileWidth / (northEast.lonRad() - northWest.lonRad());
    yFactor = tileHeight / (yMax - yMin);
    westLon = northWest.lonRad();
}

Vector3 ARProjection::latLonToWorldPosition(const LatLon &latLon, std::optional<double> height) const {
    const double h = height.value_or(latLon.height());
    return Vector3((latLon.lonRad() - westLon) * xFactor - tileWidth / 2, h / METERS_PER_TABLE_UNIT,
                   (mercatorOrdinate(latLon.latRad()) - yMin) * yFactor - tileHeight / 2);
}

} // namespace qz
