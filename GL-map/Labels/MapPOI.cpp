/*
 * Builds a place from a coordinate, deriving its world position and a tiny culling sphere around
 * it, so visibility tests treat it almost as a point.
 */
#include "Labels/MapPOI.h"

#include "Map.h"
#include "Platform/QZMapView.h"

namespace qz {

namespace {
constexpr double CULLING_RADIUS = 0.001;
}

MapPOI::MapPOI(const QZMapView &mapView, const LatLon &coordinate) : MapPOI(mapView.map(), coordinate) {}

// The sphere reads position, which must therefore stay declared before it.
MapPOI::MapPOI(const Map &map, const LatLon &coordinate)
    : coordinate(coordinate), position(map.projection()->latLonToWorldPosition(coordinate)),
      boundingSphere_(position, CULLING_RADIUS) {}

} // namespace qz
