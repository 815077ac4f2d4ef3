/*
 * Checks how a tile becomes geometry, from decoded heights to grid, skirts and texture, together
 * with the pole caps and the URLs that tiles are fetched from. A terrain image handed to a mesh
 * changes its vertices at the rebuild, where the decoded heights lift the grid and the skirts
 * follow their edges. Vertex order matters throughout: the grid comes first, from the north-west
 * corner, and the skirts come after it. Textures are shared by reference count, so a mesh gives up
 * one share when destroyed.
 */
#include "Tiles/MapTileMesh.h"
#include "Map.h"
#include "MapOptions.h"
#include "Math/Constants.h"
#include "Renderer/GPUMapFixture.h"
#include "Renderer/Texture.h"
#include "Tiles/HeightMap.h"
#include "Tiles/MapTile.h"
#include "Tiles/MapTileQuadtree.h"
#include "Tiles/PoleCapMesh.h"

#include <cmath>

namespace qz {
namespace {

TEST(HeightMapTest, DecodesTerrainRGBAndAveragesNineSamples) {
    // Pixels are ARGB here, and height is (r * 65536 + g * 256 + b) * 0.1 - 10000. The first gives
    // 65536 + 34304 + 160 = 100000, which is 0 m; all zeros give the lowest height, -10000 m.
    const std::uint8_t argb[] = {255, 1, 134, 160, 255, 0, 0, 0};
    HeightMap heights(argb, 2, 1);
    EXPECT_NEAR(heights.data[0], 0.0, 1e-9);
    EXPECT_NEAR(heights.data[1], -10000.0, 1e-9);
    // Every 3 x 3 neighbourhood of a 2 x 1 map holds the left value 3 or 6 times.
    EXPECT_NEAR(heights.sample(0, 0), -10000.0 / 3, 1e-9);
    // Samples past the edge repeat the edge column. Around column 1 that reads columns 0, 1 and 1,
    // so six of the nine samples are -10000; around column 0 only three are.
    EXPECT_NEAR(heights.sample(0.99, 0.5), -20000.0 / 3, 1e-9);

    // An Image stores RGBA from the top row down, so converting it must both reorder the channels
    // and flip the rows.
    Image image{1, 2, {10, 20, 30, 255, 1, 134, 160, 255}};
    auto fromImage = HeightMap::fromImage(image);
    ASSERT_TRUE(fromImage);
    EXPECT_NEAR(fromImage->data[0], 0.0, 1e-9) << "row 0 is the image's bottom row";
    EXPECT_FALSE(HeightMap::fromImage(Image{}));
}

TEST(MapTileMeshProxyTest, AncestorUVWindows) {
    struct Case {
        MapTileCoord coord, ancestor;
        Float4 expected;
    };
    // The window is offset u, v and then scale, with v counted from the south. For 2049/1362/12
    // under 256/170/9 the scale is 1/8; the column is 2049 - 256 * 8 = 1, giving 0.125, and the
    // row is 1362 - 170 * 8 = 2 from the north, so (8 - 1 - 2) / 8 = 0.625.
    const Case cases[] = {
        {MapTileCoord(41, 22, 6), MapTileCoord(20, 11, 5), {0.5f, 0.5f, 0.5f, 0.5f}},
        {MapTileCoord(40, 23, 6), MapTileCoord(20, 11, 5), {0.0f, 0.0f, 0.5f, 0.5f}},
        {MapTileCoord(2049, 1362, 12), MapTileCoord(256, 170, 9), {0.125f, 0.625f, 0.125f, 0.125f}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MapTileMesh::proxyUVOffsetAndScale(c.coord, c.ancestor), c.expected) << c.coord.key();
}

class MapTileMeshTest : public GPUMapFixture {
protected:
    void SetUp() override { quadtree = std::make_unique<MapTileQuadtree>(map()); }
    std::unique_ptr<MapTileQuadtree> quadtree;
};

TEST_F(MapTileMeshTest, GridAndSkirtCounts) {
    struct Case {
        MapTileCoord coord;
        std::size_t vertices, indices;
    };
    // Level 3 has a 40 x 40 grid: 39 * 39 quads of 6 indices make 9126, and a skirt of 40 vertices
    // and 39 quads on each of four edges adds 160 and 936. Level 12 has 20 x 20.
    const Case cases[] = {{MapTileCoord(2, 3, 3), 1600 + 160, 9126 + 936},
                          {MapTileCoord(2049, 1362, 12), 400 + 80, 19 * 19 * 6 + 4 * 19 * 6}};
    for (const Case &c : cases) {
        auto mesh = quadtree->tile(c.coord, true)->mapTileMesh();
        EXPECT_EQ(mesh->vertices().size(), c.vertices) << c.coord.key();
        EXPECT_EQ(mesh->indices().size(), c.indices) << c.coord.key();
    }
}

TEST_F(MapTileMeshTest, FlatGridOnTheSphereWithSkirtsBelow) {
    auto mesh = quadtree->tile(MapTileCoord(2, 3, 3), true)->mapTileMesh();
    // Positions are split into a high and a low float. Adding them in double recovers digits that
    // a single float cannot hold.
    auto radius = [](const MapTileVertex &v) {
        return Vector3(double(v.positionHigh.x) + v.positionLow.x, double(v.positionHigh.y) + v.positionLow.y,
                       double(v.positionHigh.z) + v.positionLow.z)
            .length();
    };
    for (std::size_t i = 0; i < 1600; i += 37)
        EXPECT_NEAR(radius(mesh->vertices()[i]), EARTH_RADIUS, 1e-6);
    // Skirt vertices follow the 1600 of the grid, 40 to an edge, so steps of 13 reach all four
    // edges.
    for (std::size_t i = 1600; i < 1760; i += 13)
        EXPECT_NEAR(radius(mesh->vertices()[i]), EARTH_RADIUS - 4, 1e-6);
    // Vertex 0 is the north-west corner: uv (0, 1).
    EXPECT_EQ(mesh->vertices()[0].uv.x, 0.0f);
    // v grows northwards, against the tile rows, so the northern edge is at 1.
    EXPECT_EQ(mesh->vertices()[0].uv.y, 1.0f);
    EXPECT_NEAR(mesh->centerCartesian().length(), EARTH_RADIUS, 1e-9);
    EXPECT_LT(mesh->rectangle().west, mesh->rectangle().east);
    EXPECT_LT(mesh->rectangle().south, mesh->rectangle().north);
}

// Skirts hang a fixed depth below their own edge vertex, also where the sea floor lies deeper
// than the skirt depth (they must never stand up above the surface as fences).
TEST_F(MapTileMeshTest, TerrainRaisesTheGridAndItsSkirts) {
    struct Case {
        double metres;
        std::uint8_t r, g, b; // (metres + 10000) / 0.1, big-endian
    };
    // 1000 m is (1000 + 10000) / 0.1 = 110000 = 0x01ADB0, and -8000 m is 20000 = 0x004E20.
    const Case cases[] = {{1000, 0x01, 0xAD, 0xB0}, {-8000, 0x00, 0x4E, 0x20}};
    map().setTerrainEnabled(true);
    auto radius = [](const MapTileVertex &v) {
        return Vector3(double(v.positionHigh.x) + v.positionLow.x, double(v.positionHigh.y) + v.positionLow.y,
                       double(v.positionHigh.z) + v.positionLow.z)
            .length();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.metres);
        auto tile = quadtree->tile(MapTileCoord(2049, 1362, 12), true);
        // Every pixel gets the same height, so averaging neighbours cannot change it and the
        // expected radius is exact.
        Image image{4, 4, std::vector<std::uint8_t>(64)};
        for (int i = 0; i < 16; ++i) {
            std::uint8_t *p = &image.pixels[i * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        }
        tile->mapTileMesh()->setTerrainImage(std::make_shared<const Image>(image));
        tile->mapTileMesh()->rebuildVertices();
        const auto &vertices = tile->mapTileMesh()->vertices();
        const double surface = EARTH_RADIUS + c.metres * METER_SCALE;
        EXPECT_NEAR(radius(vertices[0]), surface, 1e-6);
        // The first skirt vertex hangs from grid vertex 0 (north-west corner, north edge).
        EXPECT_NEAR(radius(vertices[400]), surface - 4, 1e-6);
    }
    map().setTerrainEnabled(false);
}

TEST_F(MapTileMeshTest, SharedTextureSurvivesUntilTheLastTileLetsGo) {
    auto texture = map().noTileTexture();
    const int before = texture->refCount();
    auto mesh = quadtree->tile(MapTileCoord(0, 0, 4), true)->mapTileMesh();
    // The count is set by hand to stand for three holders. setTexture() takes over one of these
    // shares without adding another, so destroy() leaves 2.
    texture->setRefCount(3);
    mesh->setTexture(texture);
    mesh->destroy();
    EXPECT_EQ(texture->refCount(), 2);
    EXPECT_TRUE(texture->texture());
    EXPECT_EQ(mesh->texture(), nullptr);
    // The texture belongs to the map, so its true count must be put back after the forced one.
    texture->setRefCount(before);
}

TEST_F(MapTileMeshTest, PoleCapsFanFromThePoleToTheRing) {
    for (auto type : {PoleCapMeshType::north, PoleCapMeshType::south}) {
        PoleCapMesh cap(map(), type);
        // One vertex is the pole and 40 form the ring. 40 triangles of 3 indices make 120, so the
        // fan closes on itself.
        EXPECT_EQ(cap.vertices().size(), 41u);
        EXPECT_EQ(cap.indices().size(), 120u);
        const float poleY = cap.vertices()[0].positionHigh.y;
        EXPECT_NEAR(poleY, type == PoleCapMeshType::north ? EARTH_RADIUS : -EARTH_RADIUS, 1e-3);
        // The y axis runs through the poles, so the arcsine of a unit normal's y is the latitude.
        // The ring at 85 lies a little inside the 85.0511 where the tiles end, so cap and tiles
        // overlap.
        EXPECT_NEAR(std::asin(cap.vertices()[1].normal.y) * RAD2DEG,
                    type == PoleCapMeshType::north ? 85 : -85, 1e-4);
    }
}

TEST(MapTileCoordURLTest, RasterRowsCountFromTheSouth) {
    MapOptions options;
    options.satelliteTileEndpoint = "https://tiles.example";
    options.terrainTileEndpoint = "https://terrain.example";
    options.terrainTileAPIKey = "Tq1IlMn9HfAzUq8FcN4m";
    const MapTileCoord coord(3, 1, 2);
    // Level 2 has four rows, so y = 1 becomes 4 - 1 - 1 = 2 in the raster URL, while the terrain
    // URL keeps 1. In a template, {-y} stands for the same flipped row.
    EXPECT_EQ(coord.remoteRasterPath(options, 2), "https://tiles.example/satTile.jpg?x=3&y=2&z=2");
    EXPECT_EQ(coord.remoteTerrainImagery(options, 2),
              "https://terrain.example/tiles/terrain-rgb/2/3/1.png?key=Tq1IlMn9HfAzUq8FcN4m");
    // Templates are filled in; one that lacks a field gives no URL.
    options.satelliteTileEndpoint = "https://tiles.example/{z}/{x}/{-y}.jpg";
    EXPECT_EQ(coord.remoteRasterPath(options, 2), "https://tiles.example/2/3/2.jpg");
    options.satelliteTileEndpoint = "https://tiles.example/{z}/{x}.jpg";
    EXPECT_EQ(coord.remoteRasterPath(options, 2), "");
}

} // namespace
} // namespace qz
