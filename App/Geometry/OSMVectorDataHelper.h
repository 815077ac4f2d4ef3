#pragma once

#include "Math/Vector4.h"
#include "Renderer/Geometry/PolygonExtrusionGeometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {
class Bundle;
class Map;
class PolygonExtrusionMesh;
class Projection;
class QZMapView;
} // namespace qz

namespace quorza {

// Airport ground plans: a `qz.OSMVectorData` message per airport, resource <IATA>.pb.
class OSMVectorDataHelper {
public:
    // The plan as a mesh, already in the map as persistent mesh `iata`; none when there is no plan
    // file or it cannot be read or decoded (which is logged).
    static std::shared_ptr<qz::PolygonExtrusionMesh>
    loadAirportGeometry(qz::QZMapView &mapView, const qz::Projection &projection, const std::string &iata);
    static std::shared_ptr<qz::PolygonExtrusionMesh> loadAirportGeometry(qz::Map &map,
                                                                         const qz::Projection &projection,
                                                                         const std::string &iata,
                                                                         const qz::Bundle &bundle);

    // The plan's polygons, in drawing order; none with a reason when the bytes are not a plan.
    static std::optional<std::vector<qz::PolygonExtrusionGeometry>> decodePlan(std::string_view bytes,
                                                                               std::string &error);
    static qz::Vector4 colorForCode(std::uint32_t code);
};

} // namespace quorza
