#pragma once

#include "Math/LatLon.h"
#include "Math/Vector4.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qz {

// One polygon for PolygonExtrusionMesh: its outline, a ready-made triangulation of it (three indices
// into the outline per triangle), a colour and the heights of its faces in metres. A missing height
// means no face there, and 0 for the walls.
struct PolygonExtrusionGeometry {
    std::optional<double> baseHeight;
    std::optional<double> topHeight;
    Vector4 color;
    std::vector<LatLon> coordinates;
    std::vector<std::uint32_t> indices;

    PolygonExtrusionGeometry(Vector4 color, std::vector<LatLon> coordinates,
                             std::vector<std::uint32_t> indices,
                             std::optional<double> baseHeight = std::nullopt,
                             std::optional<double> topHeight = std::nullopt)
        : baseHeight(baseHeight), topHeight(topHeight), color(color), coordinates(std::move(coordinates)),
          indices(std::move(indices)) {}
};

} // namespace qz
