/*
 * Turns the borders in a bundled GeoJSON resource into one static polyline for the map. The loader
 * finds the resource, reads the whole file into a string and hands it to readBoundaries, which
 * parses it and walks its features without touching the map. Polygons and features collect their
 * rings in a local list and pass them up only once they have been read to the end, so a damaged
 * one leaves no stray rings behind. The returned status then decides what is logged, whether line
 * strings are added and whether the polyline is registered.
 */
#include "Geometry/GEOJSONHelper.h"

#include "Map.h"
#include "Math/GlobeProjection.h"
#include "Platform/Bundle.h"
#include "Platform/QZMapView.h"
#include "Renderer/Geometry/Polyline.h"
#include "Support/Log.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

namespace quorza {

namespace {

using nlohmann::json;

// Longitude first; numbers past the second are ignored. None for anything else.
std::optional<qz::LatLon> position(const json &value) {
    // The size test has to come before the element tests, because indexing a constant JSON array
    // past its end is undefined.
    if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number())
        return std::nullopt;
    // LatLon takes latitude first, so the pair is swapped: [13.4, 52.5] becomes latitude 52.5,
    // longitude 13.4, at height 0.
    return qz::LatLon(value[1].get<double>(), value[0].get<double>(), 0);
}

// Appends each ring as its own line string. Joining the rings of a polygon into one string would draw
// a segment from the outer ring to each hole where no border runs. False for a malformed polygon.
bool appendRings(const json &polygon, std::vector<std::vector<qz::LatLon>> &lineStrings) {
    if (!polygon.is_array())
        return false;
    std::vector<std::vector<qz::LatLon>> rings;
    for (const auto &ring : polygon) {
        if (!ring.is_array())
            return false;
        std::vector<qz::LatLon> points;
        points.reserve(ring.size());
        for (const auto &value : ring) {
            // One bad position rejects the polygon. Skipping just that point would join its
            // neighbours with a segment the data does not contain.
            const auto point = position(value);
            if (!point)
                return false;
            points.push_back(*point);
        }
        rings.push_back(std::move(points));
    }
    lineStrings.insert(lineStrings.end(), std::make_move_iterator(rings.begin()),
                       std::make_move_iterator(rings.end()));
    return true;
}

// A feature of another type, or a malformed one, adds nothing.
void appendFeature(const json &feature, std::vector<std::vector<qz::LatLon>> &lineStrings) {
    if (!feature.is_object())
        return;
    // A null geometry, which GeoJSON allows, fails the object test and is dropped here like a
    // missing one.
    const auto geometry = feature.find("geometry");
    if (geometry == feature.end() || !geometry->is_object())
        return;
    const auto type = geometry->find("type");
    const auto coordinates = geometry->find("coordinates");
    if (type == geometry->end() || coordinates == geometry->end() || !coordinates->is_array())
        return;
    // This second buffer covers a MultiPolygon that fails part way. With three polygons and a
    // malformed second, the first has already put its rings here, the second clears wellFormed,
    // the && skips the third, and nothing moves to the caller.
    std::vector<std::vector<qz::LatLon>> added;
    bool wellFormed = true;
    if (*type == "Polygon") {
        wellFormed = appendRings(*coordinates, added);
    } else if (*type == "MultiPolygon") {
        for (const auto &polygon : *coordinates)
            wellFormed = wellFormed && appendRings(polygon, added);
    }
    if (wellFormed)
        lineStrings.insert(lineStrings.end(), std::make_move_iterator(added.begin()),
                           std::make_move_iterator(added.end()));
}

} // namespace

// The status starts as ok and stays so when the features array is empty or holds nothing usable,
// so ok does not promise any line strings.
GEOJSONHelper::Boundaries GEOJSONHelper::readBoundaries(std::string_view text) {
    Boundaries result;
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception &e) {
        result.status = Boundaries::Status::unreadable;
        result.error = e.what();
        return result;
    }
    // Text such as [1, 2] parses but cannot hold features. It counts as unreadable, whereas an
    // object without a features array is reported as noFeatures.
    if (!document.is_object()) {
        result.status = Boundaries::Status::unreadable;
        result.error = "the document is not a JSON object";
        return result;
    }
    const auto features = document.find("features");
    if (features == document.end() || !features->is_array()) {
        result.status = Boundaries::Status::noFeatures;
        return result;
    }
    for (const auto &feature : *features)
        appendFeature(feature, result.lineStrings);
    return result;
}

std::shared_ptr<qz::Polyline> GEOJSONHelper::loadBoundaryPolyline(qz::QZMapView &mapView,
                                                                  const std::string &resource,
                                                                  const std::string &id,
                                                                  const qz::Color &color) {
    return loadBoundaryPolyline(mapView.map(), qz::Bundle::main(), resource, id, color);
}

std::shared_ptr<qz::Polyline> GEOJSONHelper::loadBoundaryPolyline(qz::Map &map, const qz::Bundle &bundle,
                                                                  const std::string &resource,
                                                                  const std::string &id,
                                                                  const qz::Color &color) {
    // The polyline is made before the file is looked for, so callers get a non-null pointer even
    // when loading fails.
    auto polyline = std::make_shared<qz::Polyline>(map, *map.projection(), false);
    polyline->setStatic(true);
    const auto file = bundle.url(resource, "json");
    Boundaries boundaries;
    if (!file) {
        boundaries.status = Boundaries::Status::unreadable;
        boundaries.error = "no resource " + resource + ".json";
    } else {
        // A file that does not open reads as an empty string, which the parser rejects, so it ends
        // up as unreadable too.
        std::ifstream in(*file, std::ios::binary);
        boundaries =
            readBoundaries(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    switch (boundaries.status) {
    case Boundaries::Status::unreadable:
        qz::qzLog("Error deserializing JSON: " + boundaries.error);
        return polyline;
    // Unlike an unreadable file, this case goes on to register the polyline, still empty, under
    // the id.
    case Boundaries::Status::noFeatures:
        qz::qzLog("Failed");
        break;
    case Boundaries::Status::ok:
        for (auto &lineString : boundaries.lineStrings) {
            // One colour per point, so a ring of 5 points gets 5. The size must be taken before
            // the points are moved away on the next line.
            std::vector<qz::Color> colors(lineString.size(), color);
            polyline->addCoordinates(std::move(lineString), std::move(colors));
        }
        break;
    }
    map.addPersistentMesh(id, polyline);
    return polyline;
}

} // namespace quorza
