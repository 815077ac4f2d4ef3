/*
 * Loads an airport's ground plan from a protobuf resource and builds an extruded mesh from it. The
 * file's bytes go through decodePlan, which turns each feature into a coloured polygon with a base
 * and a top height, and the loader makes each polygon a submesh. The map is touched only after
 * decoding has succeeded, so a failed load leaves no mesh in it.
 */
#include "Geometry/OSMVectorDataHelper.h"

#include "Geometry/OSMVectorData.pb.h"
#include "Map.h"
#include "Platform/Bundle.h"
#include "Platform/QZMapView.h"
#include "Renderer/Geometry/PolygonExtrusionMesh.h"
#include "Support/Log.h"

#include <fstream>
#include <iterator>

namespace quorza {

// Dividing by 255.0 keeps the fractions, since 60 / 255 in integers would be 0. Code 3 is the one
// translucent colour, and a code without a case, 0 included, gives opaque white.
qz::Vector4 OSMVectorDataHelper::colorForCode(std::uint32_t code) {
    switch (code) {
    case 1:
        return {60 / 255.0, 60 / 255.0, 60 / 255.0, 1};
    case 2:
        return {150 / 255.0, 150 / 255.0, 150 / 255.0, 1};
    case 3:
        return {173 / 255.0, 141 / 255.0, 232 / 255.0, 0.35};
    default:
        return {1, 1, 1, 1};
    }
}

std::optional<std::vector<qz::PolygonExtrusionGeometry>>
OSMVectorDataHelper::decodePlan(std::string_view bytes, std::string &error) {
    qz::OSMVectorData message;
    if (!message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        error = "the data is not a valid qz.OSMVectorData message";
        return std::nullopt;
    }
    std::vector<qz::PolygonExtrusionGeometry> geometries;
    geometries.reserve(message.features_size());
    for (const auto &feature : message.features()) {
        std::vector<qz::LatLon> coordinates;
        coordinates.reserve(feature.vertices_size());
        // A vertex holds longitude in x and latitude in y: x 13.4, y 52.5 becomes LatLon(52.5,
        // 13.4, 0).
        for (const auto &vertex : feature.vertices())
            coordinates.emplace_back(vertex.y(), vertex.x(), 0);
        // Both heights are always given, so every feature gets both faces, and walls where they differ.
        geometries.emplace_back(
            colorForCode(feature.color()), std::move(coordinates),
            std::vector<std::uint32_t>(feature.indices().begin(), feature.indices().end()),
            static_cast<double>(feature.baseheight()), static_cast<double>(feature.topheight()));
    }
    return geometries;
}

std::shared_ptr<qz::PolygonExtrusionMesh>
OSMVectorDataHelper::loadAirportGeometry(qz::QZMapView &mapView, const qz::Projection &projection,
                                         const std::string &iata) {
    return loadAirportGeometry(mapView.map(), projection, iata, qz::Bundle::main());
}

std::shared_ptr<qz::PolygonExtrusionMesh>
OSMVectorDataHelper::loadAirportGeometry(qz::Map &map, const qz::Projection &projection,
                                         const std::string &iata, const qz::Bundle &bundle) {
    // A missing plan returns null without a log entry, unlike one that fails to read or decode.
    const auto file = bundle.url(iata, "pb");
    if (!file)
        return nullptr;
    std::ifstream in(*file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    std::optional<std::vector<qz::PolygonExtrusionGeometry>> geometries;
    // An empty string can be a valid protobuf message, so a file that did not open must be caught
    // here rather than left to decodePlan.
    if (!in.is_open() || in.bad())
        error = "cannot read " + file->string();
    else
        geometries = decodePlan(bytes, error);
    if (!geometries) {
        qz::qzLog("Failed to parse vector data with error: " + error);
        return nullptr;
    }
    auto mesh = std::make_shared<qz::PolygonExtrusionMesh>(map, projection);
    // Submeshes are added in the order of the message, which decodePlan preserves.
    for (const auto &geometry : *geometries)
        mesh->addSubmesh(geometry);
    map.addPersistentMesh(iata, mesh);
    return mesh;
}

} // namespace quorza
