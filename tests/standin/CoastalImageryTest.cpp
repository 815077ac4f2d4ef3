#include "CoastalImagery.h"
#include "CoastlineIndexBuilder.h"
#include "StandinConfig.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace qz {
namespace {

// Tile pixel coordinates at zoom z of a point, from the tile's north-west corner.
struct TilePoint {
    TileAddress tile;
    double x, y;
};

TilePoint tilePoint(double latitude, double longitude, int z) {
    double n = std::ldexp(1.0, z), phi = latitude * std::numbers::pi / 180.0;
    double x = (longitude + 180.0) / 360.0 * n;
    double y = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0 * n;
    TileAddress tile{z, int(x), int(y)};
    return {tile, (x - tile.x) * TILE_SIZE, (y - tile.y) * TILE_SIZE};
}

// The world's sea with one square island, 1.3-10 E and 1.3-10 N, and a square lake on it: a hole,
// and a sea ring inside the hole, as the seas' GeoJSON has them.
constexpr const char *ISLAND_GEOJSON = R"({"type": "FeatureCollection", "features": [
  {"type": "Feature", "properties": {}, "geometry": {"type": "MultiPolygon", "coordinates": [
    [[[-180, -89], [180, -89], [180, 89], [-180, 89], [-180, -89]],
     [[1.3, 1.3], [1.3, 10], [10, 10], [10, 1.3], [1.3, 1.3]]],
    [[[4.3, 4.3], [6, 4.3], [6, 6], [4.3, 6], [4.3, 4.3]]]]}}]})";

CoastlineIndex islandIndex() {
    std::string error;
    auto seas = CoastlineIndexBuilder::readGeoJSON(ISLAND_GEOJSON, error);
    EXPECT_TRUE(seas) << error;
    return CoastlineIndexBuilder::build(seas.value_or(std::vector<CoastRing>{}));
}

TEST(CoastalImageryTest, CoverageIsExactAtEdgesAndFollowsEvenOdd) {
    // A square with a square hole; edges at fractions of a pixel.
    CoverageRaster raster(8, 8);
    raster.fill({{{1.25, 1}, {7, 1}, {7, 6.5}, {1.25, 6.5}}, {{3, 3}, {5, 3}, {5, 5}, {3, 5}}});
    struct Case {
        int x, y;
        float coverage;
    } cases[] = {{0, 2, 0.0f}, {1, 2, 0.75f}, {2, 2, 1.0f},   {3, 3, 0.0f}, {4, 4, 0.0f},
                 {5, 4, 1.0f}, {6, 6, 0.5f},  {1, 6, 0.375f}, {7, 2, 0.0f}, {2, 0, 0.0f}};
    for (const Case &c : cases)
        EXPECT_NEAR(raster.at(c.x, c.y), c.coverage, 1e-6) << c.x << "," << c.y;
}

TEST(CoastalImageryTest, IndexOfAnIslandDrawsItsShoresWhereTheyAre) {
    const CoastlineIndex index = islandIndex();
    // The index reads back as written.
    auto bytes = index.serialize();
    auto parsed = CoastlineIndex::parse(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->serialize(), bytes);

    // The island's west shore at 1.3 E and the lake's at 4.3 E, at every band's zoom, within a
    // pixel: water west of the island, land west of the lake.
    for (int z : {5, 9, 12}) {
        for (auto [latitude, shore, seaWest] : {std::tuple(2.0, 1.3, true), std::tuple(5.0, 4.3, false)}) {
            TilePoint p = tilePoint(latitude, shore, z);
            CoverageRaster coverage = CoastalImagery::waterCoverage(*parsed, p.tile);
            int column = int(p.x), row = int(p.y);
            float west = coverage.at(column - 1, row), east = coverage.at(column + 1, row);
            EXPECT_FLOAT_EQ(west, seaWest ? 1.0f : 0.0f) << z << " " << shore;
            EXPECT_FLOAT_EQ(east, seaWest ? 0.0f : 1.0f) << z << " " << shore;
            // The shore pixel is covered by its part on the water's side.
            double westPart = p.x - column;
            EXPECT_NEAR(coverage.at(column, row), seaWest ? westPart : 1 - westPart, 0.02)
                << z << " " << shore;
        }
    }
    // Open sea far from the island is one water cell, drawn whole; the island's middle, none.
    EXPECT_FLOAT_EQ(CoastalImagery::waterCoverage(*parsed, tilePoint(-40, -100, 9).tile).at(128, 128), 1.0f);
    EXPECT_FLOAT_EQ(CoastalImagery::waterCoverage(*parsed, tilePoint(3, 3, 9).tile).at(128, 128), 0.0f);
    // Below the first band there are no shores.
    EXPECT_TRUE(index.waterRings(4, {0, 0, 1, 1}).empty());
}

TEST(CoastalImageryTest, DamagedIndexFilesAreRefused) {
    const auto bytes = islandIndex().serialize();
    auto damaged = [&](auto change) {
        auto copy = bytes;
        change(copy);
        return copy;
    };
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        std::vector<uint8_t>(bytes.begin(), bytes.end() - 1),
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2),
        damaged([](auto &b) { b[0] = 'X'; }),                            // magic
        damaged([](auto &b) { b[8] += 1; }),                             // version
        damaged([](auto &b) { b[24] = 3, b[28] = 0, b[29] = 0; }),       // root splits into itself
        damaged([](auto &b) { b[24] = 2, b[28] = 0xff, b[29] = 0xff; }), // coast past the geometry
        damaged([](auto &b) { b.push_back(0); }),
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_FALSE(CoastlineIndex::parse(cases[i])) << "case " << i;

    // Splits nested deeper than any real index (a walk down them would only burn the stack).
    auto nested = [](int depth) {
        CoastlineIndex::Tree tree;
        for (int level = 0; level < depth; ++level) {
            tree.nodes.resize(std::size_t(4 * level + 5), {CoastlineIndex::NodeKind::land, 0});
            tree.nodes[std::size_t(level == 0 ? 0 : 4 * level - 3)] = {CoastlineIndex::NodeKind::split,
                                                                       uint32_t(4 * level + 1)};
        }
        tree.geometry = {0};
        return CoastlineIndex(std::vector<CoastlineIndex::Tree>(CoastlineIndex::BANDS.size(), tree))
            .serialize();
    };
    EXPECT_TRUE(CoastlineIndex::parse(nested(20)));
    EXPECT_FALSE(CoastlineIndex::parse(nested(60)));
}

TEST(CoastalImageryTest, StraitOfGibraltarHasItsShoreWithinAPixelAtZoom12) {
    auto index = CoastlineIndex::load(StandinConfig().coastlineIndexPath());
    if (!index)
        GTEST_SKIP() << "no coastline index (run scripts/fetch-data.sh and build)";
    // Points of the seas' data on the shore of Tarifa (Isla de las Palomas and the town's beach):
    // within a pixel of each there is land and there is water.
    for (auto [latitude, longitude] : {std::pair(36.00004, -5.61111), std::pair(36.01139, -5.61028)}) {
        TilePoint p = tilePoint(latitude, longitude, 12);
        CoverageRaster coverage = CoastalImagery::waterCoverage(*index, p.tile);
        float least = 1, most = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                float c = coverage.at(int(p.x) + dx, int(p.y) + dy);
                least = std::min(least, c), most = std::max(most, c);
            }
        EXPECT_LT(least, 0.5f) << latitude << "," << longitude;
        EXPECT_GT(most, 0.5f) << latitude << "," << longitude;
    }
    // The strait's middle is water, the hills above the town land.
    for (auto [latitude, longitude, water] :
         {std::tuple(35.97, -5.60, 1.0f), std::tuple(36.05, -5.58, 0.0f)}) {
        TilePoint p = tilePoint(latitude, longitude, 12);
        EXPECT_FLOAT_EQ(CoastalImagery::waterCoverage(*index, p.tile).at(int(p.x), int(p.y)), water);
    }
}

} // namespace
} // namespace qz
