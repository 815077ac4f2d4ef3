#pragma once

#include "Math/Constants.h"
#include "Math/LatLon.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"

#include <optional>

namespace qz {

class MapTileCoord;

// Spherical Web-Mercator tiling arithmetic. "Meters" here are Mercator coordinates on a sphere of radius
// EARTH_RADIUS, i.e. world units running from -halfCircumferenceMeters to +halfCircumferenceMeters.
// The base class places nothing in the world; subclasses choose the world mapping.
class Projection {
public:
    struct ZoomLimit {
        int min = 2;
        int max = 18;
    };
    struct LatLonBounds {
        LatLon min;
        LatLon max;
    };

    double tileSize = 256;
    double tileExtent = 4096;
    ZoomLimit zoomLimit;
    double halfCircumferenceMeters = 16030.006674231396;
    double circumferenceMeters = 32060.01334846279;
    LatLonBounds latLonBounds = {LatLon(-85.05113, -180, 0), LatLon(85.05113, 180, 0)};
    double inv180 = 1.0 / 180;
    double inv360 = 1.0 / 360;
    Vector3 oneOverRadiiSquared = {1 / (EARTH_RADIUS * EARTH_RADIUS), 1 / (EARTH_RADIUS * EARTH_RADIUS),
                                   1 / (EARTH_RADIUS * EARTH_RADIUS)};
    double maxTileWidth = circumferenceMeters / tileSize;

    Projection() = default;
    Projection(const Projection &) = default;
    Projection &operator=(const Projection &) = default;
    virtual ~Projection() = default;

    virtual Vector2 latLonToMeters(const LatLon &latLon) const;
    virtual LatLon metersToLatLon(const Vector2 &meters) const;
    // zoom must be an integral level in 0...63.
    virtual Vector2 pixelsToMeters(const Vector2 &point, double zoom) const;
    // Rows are counted from the south here: tile (0, 0) has its minimum corner at the south-west of the
    // square.
    virtual Rect tileBounds(const MapTileCoord &coord) const;
    virtual Vector2 tileCenter(const MapTileCoord &coord) const;
    virtual Vector3 metersToWorldPosition(const Vector2 &meters) const;
    // A given height is in world units; without one the position's scaledHeight is used.
    virtual Vector3 latLonToWorldPosition(const LatLon &latLon,
                                          std::optional<double> height = std::nullopt) const;
    virtual LatLon worldPositionToLatLon(const Vector3 &position) const;
};

} // namespace qz
