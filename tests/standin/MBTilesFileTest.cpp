#include "MBTilesFile.h"
#include "MBTilesFixture.h"
#include "Platform/Image/ImageDecoder.h"
#include "Platform/Image/ImageEncoder.h"
#include "SatelliteTileService.h"
#include "StandinServer.h"
#include "StandinTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>

namespace qz {
namespace {

// The buffer starts at 255 throughout and only red is changed, so pixels stay opaque: 250 gives
// (250, 255, 255, 255).
std::vector<uint8_t> solidTile(uint8_t red, bool jpeg) {
    Image image{TILE_SIZE, TILE_SIZE, std::vector<uint8_t>(std::size_t(TILE_SIZE) * TILE_SIZE * 4, 255)};
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
        image.pixels[i] = red;
    return jpeg ? ImageEncoder::encodeJPEG(image, 90) : ImageEncoder::encodePNG(image);
}

class MBTilesFileTest : public testing::Test {
protected:
    TemporaryDirectory folder;
    std::filesystem::path package = folder.path / "fixture.mbtiles";
    // z 1: the north-west tile (south row 1) is red PNG, the south-west (south row 0) green JPEG;
    // the north-east one is damaged.
    std::vector<uint8_t> northWest = solidTile(250, false), southWest = solidTile(10, true);

    void SetUp() override {
        // The values are zoom, column, south row and bytes. The last tile holds just the start of
        // a PNG signature, so it is present but cannot be decoded.
        writePackage(package,
                     {{1, 0, 1, northWest}, {1, 0, 0, southWest}, {1, 1, 1, {0x89, 'P', 'N', 'G', 0}}});
    }
};

TEST_F(MBTilesFileTest, TilesAreLookedUpWithTheRowFlipped) {
    std::string error;
    auto file = MBTilesFile::open(package, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->attribution(), "Fixture tiles, public domain");
    EXPECT_EQ(file->format(), "png");
    // North row 0 at z 1 is stored as row 2^1 - 1 - 0 = 1, which is the north-west tile.
    EXPECT_EQ(file->tile({1, 0, 0}), northWest);
    EXPECT_EQ(file->tile({1, 0, 1}), southWest);
    // A tile that is stored but damaged reads the same as one that is absent.
    EXPECT_FALSE(file->tile({1, 1, 1}));
    EXPECT_FALSE(file->tile({2, 0, 0}));
}

TEST_F(MBTilesFileTest, WhatIsNoPackageIsRefusedInOneLine) {
    const auto text = folder.path / "notes.mbtiles";
    std::ofstream(text) << "these are not tiles\n";
    const auto withoutTiles = folder.path / "empty.mbtiles";
    writePackage(withoutTiles, {}, false);
    // In turn: a missing file, plain text, a database without a tiles table, and a directory.
    for (const auto &path : {folder.path / "missing.mbtiles", text, withoutTiles, folder.path}) {
        std::string error;
        EXPECT_FALSE(MBTilesFile::open(path, error)) << path;
        EXPECT_FALSE(error.empty()) << path;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    // Opening never makes a file that was not there.
    EXPECT_FALSE(std::filesystem::exists(folder.path / "missing.mbtiles"));
}

TEST_F(MBTilesFileTest, TheStandinServesThePackagesTiles) {
    StandinConfig config;
    config.cacheDirectory.clear();
    config.satelliteTilePackage = package;
    config.terrainTilePackage = package;
    config.terrainKey.clear();
    StandinServer server(config);
    auto get = [&](const std::string &target) {
        return server.handle(*StandinRequest::fromTarget("GET", target));
    };

    // The service's own rows count from the south, as the package's do.
    StandinResponse tile = get("/satTile.jpg?x=0&y=1&z=1");
    EXPECT_EQ(tile.status, 200);
    // The type follows the stored bytes, not the .jpg in the target.
    EXPECT_EQ(tile.contentType, "image/png");
    EXPECT_EQ(std::vector<uint8_t>(tile.body.begin(), tile.body.end()), northWest);
    // Terrain targets count rows from the north, so y 1 is stored row 0, the JPEG tile.
    StandinResponse terrain = get("/tiles/terrain-rgb/1/0/1.png");
    EXPECT_EQ(terrain.status, 200);
    EXPECT_EQ(terrain.contentType, "image/jpeg");

    // The damaged tile, an empty place at z 1 and a zoom level the package lacks all answer 404.
    for (const char *target :
         {"/satTile.jpg?x=1&y=1&z=1", "/satTile.jpg?x=1&y=0&z=1", "/tiles/terrain-rgb/5/0/0.png"}) {
        StandinResponse missing = get(target);
        EXPECT_EQ(missing.status, 404) << target;
        EXPECT_EQ(missing.body.find('\n'), missing.body.size() - 1) << target;
    }
}

TEST_F(MBTilesFileTest, AStandinWithABrokenPackageMakesItsOwnTiles) {
    const auto text = folder.path / "broken.mbtiles";
    std::ofstream(text) << "SQLite format 3 but not really";
    StandinConfig config;
    config.satelliteTilePackage = text;
    StandinServer server(config);
    // A package that cannot be opened does not stop the server from being built; the service just
    // holds none.
    EXPECT_FALSE(server.service<SatelliteTileService>()->tilePackage());
}

} // namespace
} // namespace qz
