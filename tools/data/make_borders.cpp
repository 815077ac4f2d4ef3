// Converts one object of a TopoJSON file (quantized arcs) into a GeoJSON FeatureCollection of its
// Polygon and MultiPolygon geometries, keeping each feature's name.
//
//   qz-make-borders INPUT.json OBJECT OUTPUT.json

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

using Ring = std::vector<std::array<double, 2>>;

// Positions of every arc, delta-decoded and transformed to degrees.
std::vector<Ring> decodeArcs(const json &topology) {
    // Without a transform these defaults leave the values unchanged.
    const json transform = topology.value("transform", json::object());
    const auto scale = transform.value("scale", std::vector<double>{1, 1});
    const auto translate = transform.value("translate", std::vector<double>{0, 0});
    // The presence of a transform also decides whether the points are deltas or absolute
    // positions.
    const bool quantized = topology.contains("transform");
    std::vector<Ring> arcs;
    for (const auto &arc : topology.at("arcs")) {
        Ring ring;
        // The running sum starts again at zero for each arc.
        double x = 0, y = 0;
        for (const auto &point : arc) {
            if (quantized) {
                // Sums in whole grid steps first and scales afterwards. With scale 0.01 and
                // translate -180, the x deltas 5 and 3 give 5 and 8, hence -179.95 and -179.92.
                x += point.at(0).get<double>();
                y += point.at(1).get<double>();
                ring.push_back({x * scale[0] + translate[0], y * scale[1] + translate[1]});
            } else {
                ring.push_back({point.at(0).get<double>(), point.at(1).get<double>()});
            }
        }
        arcs.push_back(std::move(ring));
    }
    return arcs;
}

// Five decimals are about a metre on the ground, and they keep the output short.
double rounded(double degrees) {
    return std::round(degrees * 1e5) / 1e5;
}

// A ring is a list of arc indices; ~i walks arc i backwards. Arcs share their end points.
json ring(const json &indices, const std::vector<Ring> &arcs) {
    json positions = json::array();
    for (const auto &value : indices) {
        const int index = value.get<int>();
        // Copies the arc, because neighbouring shapes share it and the reversal must not change it
        // for them. The complement turns -1 into 0 and -3 into 2, so arc 0 can be walked backwards
        // too. An index out of range throws.
        Ring arc = arcs.at(index < 0 ? ~index : index);
        if (index < 0)
            std::reverse(arc.begin(), arc.end());
        // Each arc after the first begins where the one before ended, so its first point is left
        // out. Arcs of 4 and 3 points give 6 positions.
        for (std::size_t i = positions.empty() ? 0 : 1; i < arc.size(); ++i)
            positions.push_back({rounded(arc[i][0]), rounded(arc[i][1])});
    }
    return positions;
}

// Keeps the order of the rings, which matters because GeoJSON takes the first as the outline and
// the rest as holes.
json polygon(const json &rings, const std::vector<Ring> &arcs) {
    json result = json::array();
    for (const auto &indices : rings)
        result.push_back(ring(indices, arcs));
    return result;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: qz-make-borders INPUT.json OBJECT OUTPUT.json\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    const json topology = json::parse(in, nullptr, false);
    // The order of the tests matters: each one makes the next lookup valid.
    if (topology.is_discarded() || !topology.contains("objects") || !topology["objects"].contains(argv[2])) {
        std::fprintf(stderr, "qz-make-borders: %s has no TopoJSON object %s\n", argv[1], argv[2]);
        return 1;
    }
    const auto arcs = decodeArcs(topology);
    json features = json::array();
    std::size_t rings = 0;
    for (const auto &geometry : topology["objects"][argv[2]].value("geometries", json::array())) {
        const std::string type = geometry.value("type", "");
        json coordinates;
        if (type == "Polygon") {
            coordinates = polygon(geometry.at("arcs"), arcs);
            rings += coordinates.size();
        } else if (type == "MultiPolygon") {
            // Set to an array at once, so a geometry without parts is written as an empty list and
            // not as null.
            coordinates = json::array();
            // The arcs of a MultiPolygon are nested one level deeper: polygons, then rings, then
            // indices.
            for (const auto &part : geometry.at("arcs")) {
                coordinates.push_back(polygon(part, arcs));
                rings += coordinates.back().size();
            }
        } else {
            // Other geometry types, such as lines and points, are left out.
            continue;
        }
        const json properties = geometry.value("properties", json::object());
        features.push_back({{"type", "Feature"},
                            {"properties", {{"name", properties.value("name", "")}}},
                            {"geometry", {{"type", type}, {"coordinates", std::move(coordinates)}}}});
    }
    // Taken before the features are moved into the output below.
    const std::size_t count = features.size();
    std::ofstream out(argv[3]);
    // nlohmann::json turns a braced list of pairs that start with a string into an object.
    out << json{{"type", "FeatureCollection"}, {"features", std::move(features)}}.dump();
    if (!out) {
        std::fprintf(stderr, "qz-make-borders: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("qz-make-borders: %s: %zu features, %zu rings\n", argv[3], count, rings);
    return 0;
}
