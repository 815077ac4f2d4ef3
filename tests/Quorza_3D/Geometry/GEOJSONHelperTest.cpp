/*
 * Checks the way from GeoJSON text to border lines on the map. readBoundaries() is tested on text
 * built in memory and needs no file, while loadBoundaryPolyline() reads a JSON resource that the
 * test has written to the fixture's folder and registers the polyline in the map under a given id.
 * Comparing the number of positions in each line string is enough to show whether rings were kept
 * apart, skipped or joined.
 */
#include "Geometry/GEOJSONHelper.h"
#include "HeadlessMapFixture.h"
#include "Renderer/Geometry/Polyline.h"

namespace quorza {
namespace {

using GEOJSONHelperTest = HeadlessMapFixture;
using Status = GEOJSONHelper::Boundaries::Status;

std::vector<std::size_t> lengths(const GEOJSONHelper::Boundaries &boundaries) {
    std::vector<std::size_t> result;
    for (const auto &lineString : boundaries.lineStrings)
        result.push_back(lineString.size());
    return result;
}

// Both rings are closed, the first position being repeated at the end. The repeat is kept, so they
// count as 5 and 4 positions.
constexpr const char *OUTER = "[[0,0],[10,0],[10,10],[0,10],[0,0]]";
constexpr const char *HOLE = "[[2,2],[2,4],[4,4],[2,2]]";

// The coordinates are pasted in as raw JSON, so their nesting must suit the type: a Polygon takes
// a list of rings, a MultiPolygon a list of such lists.
std::string feature(const std::string &type, const std::string &coordinates) {
    return R"({"type":"Feature","properties":{},"geometry":{"type":")" + type + R"(","coordinates":)" +
           coordinates + "}}";
}

std::string collection(const std::string &features) {
    return R"({"type":"FeatureCollection","features":[)" + features + "]}";
}

TEST_F(GEOJSONHelperTest, EveryRingBecomesItsOwnLineString) {
    struct Case {
        const char *name;
        std::string json;
        std::vector<std::size_t> lengths;
    };
    const std::string polygonWithHole = std::string("[") + OUTER + "," + HOLE + "]";
    // The multipolygon holds outer plus hole, outer alone and hole alone, which flattens to 5, 4,
    // 5, 4 in file order. Type names match by case, so "polygon" adds nothing.
    const Case cases[] = {
        // Joined into one string, the hole would hang on the outer ring by a segment no border has.
        {"a polygon with a hole", collection(feature("Polygon", polygonWithHole)), {5, 4}},
        {"a multipolygon of three",
         collection(feature("MultiPolygon", "[" + polygonWithHole + ",[" + OUTER + "],[" + HOLE + "]]")),
         {5, 4, 5, 4}},
        {"other types add nothing",
         collection(feature("LineString", "[[0,0],[1,1]]") + "," + feature("Point", "[0,0]") + "," +
                    feature("polygon", polygonWithHole)),
         {}},
        {"features without a geometry object are skipped",
         collection(R"({"type":"Feature"},{"geometry":"Polygon"},)" +
                    feature("Polygon", std::string("[") + OUTER + "]")),
         {5}},
        {"a position with one number spoils only its feature",
         collection(feature("Polygon", "[[[0,0],[1]]]") + "," +
                    feature("Polygon", std::string("[") + HOLE + "]")),
         {4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto boundaries = GEOJSONHelper::readBoundaries(c.json);
        // Skipped features don't count as a failure: the status is ok even when no line string is
        // left.
        EXPECT_EQ(boundaries.status, Status::ok);
        EXPECT_EQ(lengths(boundaries), c.lengths);
    }
    const auto first = GEOJSONHelper::readBoundaries(collection(feature("Polygon", "[[[12.5,47.25,300]]]")));
    EXPECT_EQ(first.lineStrings.at(0).at(0), qz::LatLon(47.25, 12.5, 0)) << "longitude first, height ignored";
}

TEST_F(GEOJSONHelperTest, LoadsAStaticPolylineIntoTheMap) {
    writeResource("borders.json",
                  collection(feature("Polygon", std::string("[") + OUTER + "," + HOLE + "]")));
    const qz::Color color(1, 1, 1, 0.3);
    const auto polyline =
        GEOJSONHelper::loadBoundaryPolyline(map(), *bundle, "borders", "world-boundaries", color);
    ASSERT_TRUE(polyline);
    EXPECT_TRUE(polyline->isStatic());
    EXPECT_EQ(map().persistentMeshes().at("world-boundaries"), polyline);
    ASSERT_EQ(polyline->coordinates().size(), 2u);
    // Colours are kept per position, so the second string, the hole, has four copies.
    EXPECT_EQ(polyline->colors().at(1), std::vector<qz::Color>(4, color));
}

TEST_F(GEOJSONHelperTest, UnreadableFilesAndMissingFeatures) {
    struct Case {
        const char *name;
        std::optional<std::string> contents;
        const char *log;
        bool inMap;
    };
    // The first three can't be read as a JSON object, and nothing is registered. The last one is a
    // readable object whose features member has the wrong type: it logs a different message, and
    // its empty polyline still enters the map.
    const Case cases[] = {
        {"not JSON", "{\"features\": [", "Error deserializing JSON: ", false},
        {"not an object", "[1, 2]", "Error deserializing JSON: ", false},
        {"no file", std::nullopt, "Error deserializing JSON: ", false},
        {"no features array", R"({"features": {}})", "Failed\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one mesh id and one file name. Without these two removals "no file"
        // would read the text of the case before it, and a mesh left behind would upset the check
        // of inMap.
        map().removePersistentMesh("borders");
        std::filesystem::remove(folder / "broken.json");
        if (c.contents)
            writeResource("broken.json", *c.contents);
        testing::internal::CaptureStderr();
        const auto polyline = GEOJSONHelper::loadBoundaryPolyline(map(), *bundle, "broken", "borders", {});
        const std::string log = testing::internal::GetCapturedStderr();
        // rfind() from position 0 matches only at the start, so the parser's own wording after the
        // prefix is left open.
        EXPECT_EQ(log.rfind(c.log, 0), 0u) << log;
        // A polyline comes back in every case, an empty one where reading failed.
        ASSERT_TRUE(polyline);
        EXPECT_TRUE(polyline->coordinates().empty());
        EXPECT_EQ(map().persistentMeshes().contains("borders"), c.inMap);
    }
}

} // namespace
} // namespace quorza
