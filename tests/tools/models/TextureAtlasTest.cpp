/*
 * Packs small solid images and single colours into an atlas, asks the atlas for the UV of a source
 * and reads back the pixel there. The solid helper builds the sources and the at helper samples
 * the result with v pointing up, so a wrong flip, offset or scale shows up as a wrong colour. The
 * last test checks the wrapping of repeating UVs, which needs no atlas.
 */
#include "TextureAtlas.h"

#include <gtest/gtest.h>

using namespace qz;
using namespace qz::models;

namespace {

Image solid(int width, int height, Color color) {
    Image image{width, height, std::vector<uint8_t>(std::size_t(width) * std::size_t(height) * 4)};
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = color[i % 4];
    return image;
}

// Row 0 is the top row, so v is turned over before scaling. A u of exactly 1 or a v of exactly 0
// would fall outside the image, so the atlas has to return UVs inside those edges.
Color at(const Image &image, Vector2 uv) {
    const uint8_t *p = image.pixel(int(uv.x * image.width), int((1 - uv.y) * image.height));
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(TextureAtlasTest, SourcesAndColoursLandWhereTheirUVsPoint) {
    // A quadrant-coloured image tells whether v is flipped: its top half is red, bottom half green.
    Image quadrants = solid(64, 64, {0, 255, 0, 255});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            quadrants.pixel(x, y)[0] = 255, quadrants.pixel(x, y)[1] = 0;
    TextureAtlas atlas({quadrants, solid(100, 30, {0, 0, 255, 255})}, {{9, 9, 9, 255}, {200, 100, 50, 255}},
                       2048);
    const Image &image = atlas.image();
    // The 2048 passed above is an upper limit: these sources are expected in a 128 atlas.
    EXPECT_EQ(image.width, 128);
    EXPECT_EQ(image.height, 128);
    EXPECT_EQ(at(image, atlas.imageUV(0, {0.5, 0.9})), (Color{255, 0, 0, 255})); // v up = top rows
    EXPECT_EQ(at(image, atlas.imageUV(0, {0.5, 0.1})), (Color{0, 255, 0, 255}));
    EXPECT_EQ(at(image, atlas.imageUV(0, {0, 0})), (Color{0, 255, 0, 255}));
    EXPECT_EQ(at(image, atlas.imageUV(1, {1, 1})), (Color{0, 0, 255, 255}));
    EXPECT_EQ(at(image, atlas.colorUV(1)), (Color{200, 100, 50, 255}));
}

TEST(TextureAtlasTest, HalvesSourcesThatDoNotFit) {
    // Two 256 squares have twice the area of a 256 atlas, so they cannot both keep their size.
    TextureAtlas atlas({solid(256, 256, {1, 2, 3, 255}), solid(256, 256, {4, 5, 6, 255})}, {}, 256);
    EXPECT_EQ(atlas.image().width, 256);
    EXPECT_EQ(at(atlas.image(), atlas.imageUV(1, {0.5, 0.5})), (Color{4, 5, 6, 255}));
}

TEST(TextureAtlasTest, ALoneSquareSourceKeepsItsFullSize) {
    // Padding would push a 256 source past a 256 atlas and halve it; a lone source needs none.
    Image source = solid(256, 256, {7, 8, 9, 255});
    // Marks the top right pixel, which UV (1, 1) must reach.
    source.pixel(255, 0)[0] = 200;
    TextureAtlas atlas({source}, {}, 256);
    EXPECT_EQ(atlas.image().width, 256);
    EXPECT_EQ(atlas.image().pixels, source.pixels);
    EXPECT_EQ(at(atlas.image(), atlas.imageUV(0, {1, 1}))[0], 200);
}

TEST(TextureAtlasTest, RepeatingUVsWrapIntoOneTile) {
    // One whole-tile shift serves the whole triangle: u loses 2 and v gains 1, so 2.2 becomes 0.2
    // and -0.8 becomes 0.2. The last u becomes 1.5 and is cut to 1.
    auto wrapped = TextureAtlas::wrapTriangle({Vector2{2.2, -0.8}, Vector2{2.7, -0.3}, Vector2{3.5, -0.5}});
    EXPECT_TRUE(approxEqual(wrapped[0], Vector2{0.2, 0.2}));
    EXPECT_TRUE(approxEqual(wrapped[1], Vector2{0.7, 0.7}));
    EXPECT_TRUE(approxEqual(wrapped[2], Vector2{1.0, 0.5})); // too wide for one tile: clamped
}
