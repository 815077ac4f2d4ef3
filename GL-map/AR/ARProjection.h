#pragma once

#include "Math/Projection.h"
#include "Tiles/MapTileCoord.h"

namespace qz {

// The table-top map's flat projection: longitude and the Mercator ordinate of latitude map
// linearly onto the table's x and z, fitted so that one tile spans `tileWidth` × `tileHeight`
// table units around the origin; heights are scaled so that 64000 ft make one table unit.
class ARProjection : public Projection {
public:
    // Metres of height per table unit (64000 ft).
    static constexpr double METERS_PER_TABLE_UNIT = 19507.2;

    double tileWidth = 0.2;
    double tileHeight = 0.2;
    // Kept equal to the AR manager's scene scale.
    double sceneScale = 1.0;
    double xFactor = 0;
    double yFactor = 0;
    // Radians.
    double westLon = 0;
    double yMax = 0;
    double yMin = 0;

    // Mercator ordinate of a latitude in radians.
    static double mercatorOrdinate(double latRad);
    // The tile containing the position at `zoom` (rows from the north edge).
    static MapTileCoord latLonToTileCoord(const LatLon &latLon, int zoom);

    // Fits the projection so that `tile` spans -tileWidth/2 … +tileWidth/2 in x and the same in z,
    // rows running south with growing z.
    void fitToTile(const MapTileCoord &tile);

    // Table position of a coordinate. Unlike the globe's, a given height is in metres; without one
    // the coordinate's own height is used.
    Vector3 latLonToWorldPosition(const LatLon &latLon,
                                  std::optional<double> height = std::nullopt) const override;
};

} // namespace qz
