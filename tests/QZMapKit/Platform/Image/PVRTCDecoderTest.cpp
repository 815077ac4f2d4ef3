/*
 * Checks PVRTC decoding first on blocks built by hand and then on files from the test encoder. The
 * block helpers write modulation and colour words directly, so a test can fix every block and
 * predict single pixels: modulation codes, blending between blocks, block order and the 2 bpp
 * modes. The last test runs the whole path of encoding, parsing and decoding all levels, and
 * bounds the mean error of the largest level.
 */
#include "Platform/Image/PVRTCDecoder.h"

#include "PVRTCEncoder.h"

#include <cmath>
#include <gtest/gtest.h>

namespace qz {
namespace {

// Colour words: A in the low half of the colour word (its bit 0 is the mode bit), B in the high half.
constexpr uint32_t OPAQUE_BLACK_A = 0x8000, OPAQUE_WHITE_A = 0xFFFE, OPAQUE_RED_A = 0xFC00;
// Bit 15 marks a colour as opaque. B has no mode bit, so its blue takes all five low bits (0x1F),
// while blue in A has only bits 1 to 4.
constexpr uint32_t OPAQUE_WHITE_B = 0xFFFF, OPAQUE_BLUE_B = 0x801F;

// Writes block number index in memory order, 8 bytes each: modulation first, then the colours,
// both little-endian. colourA must fit in 16 bits or it would spill into B, and data must already
// reach past the block.
void putBlock(std::vector<uint8_t> &data, std::size_t index, uint32_t modulation, uint32_t colourA,
              uint32_t colourB) {
    uint32_t colours = colourA | colourB << 16;
    for (int i = 0; i < 4; ++i) {
        data[8 * index + i] = uint8_t(modulation >> (8 * i));
        data[8 * index + 4 + i] = uint8_t(colours >> (8 * i));
    }
}

std::vector<uint8_t> uniformBlocks(std::size_t count, uint32_t modulation, uint32_t colourA,
                                   uint32_t colourB) {
    std::vector<uint8_t> data(8 * count);
    for (std::size_t i = 0; i < count; ++i)
        putBlock(data, i, modulation, colourA, colourB);
    return data;
}

// Widens the bytes to int so that they compare with the expected lists and print as numbers on
// failure.
std::vector<int> rgba(const Image &image, int x, int y) {
    const uint8_t *p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

TEST(PVRTCDecoderTest, ModulatesBetweenColoursAAndB) {
    // Row y of every 4 x 4 block uses modulation code y.
    const uint32_t codePerRow = 0xFFAA5500;
    // Expected colours are not premultiplied: the transparent half keeps 128, 0, 128 with alpha 0.
    // An empty row is not checked, and rows left out of a case are empty too.
    struct Case {
        const char *name;
        uint32_t colourA, colourB;
        bool hasAlpha;
        std::vector<int> rows[4];
    };
    const Case cases[] = {
        {"weights 0, 3/8, 5/8, 1",
         OPAQUE_RED_A,
         OPAQUE_BLUE_B,
         true,
         {{255, 0, 0, 255}, {159, 0, 96, 255}, {96, 0, 159, 255}, {0, 0, 255, 255}}},
        {"punch-through: half, transparent half, B",
         OPAQUE_RED_A | 1,
         OPAQUE_BLUE_B,
         true,
         {{255, 0, 0, 255}, {128, 0, 128, 255}, {128, 0, 128, 0}, {0, 0, 255, 255}}},
        // Translucent A: alpha 7 of 7 is 14/15; red 4 bits, blue 3 bits. Translucent B: alpha 3 of 7.
        {"translucent colours", 0x7F00, 0x300F, true, {{255, 0, 0, 238}, {}, {}, {0, 0, 255, 102}}},
        {"translucent colours without alpha",
         0x7F00,
         0x300F,
         false,
         {{255, 0, 0, 255}, {}, {}, {0, 0, 255, 255}}},
        // Opaque A with 5-bit red 16, green 8 and 4-bit blue 8 (widened to 17).
        {"opaque A channel widths",
         0x8000 | 16 << 10 | 8 << 5 | 8 << 1,
         OPAQUE_BLUE_B,
         true,
         {{132, 66, 140, 255}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 8 x 8 pixels at 4 bpp are 2 x 2 blocks. As all four are alike, blending between blocks
        // changes nothing and only modulation shows: code 1 on red gives 255 x 5/8 = 159 and on
        // blue 255 x 3/8 = 96.
        std::optional<Image> image =
            PVRTCDecoder::decode(uniformBlocks(4, codePerRow, c.colourA, c.colourB), 8, 8, 4, c.hasAlpha);
        ASSERT_TRUE(image);
        for (int y = 0; y < 8; ++y) {
            if (c.rows[y % 4].empty())
                continue;
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(rgba(*image, x, y), c.rows[y % 4]) << x << "," << y;
        }
    }
}

TEST(PVRTCDecoderTest, BlendsNeighbouringBlocksWithWrapAround) {
    // 2 x 2 blocks of pure colour A: black at block (0, 0), white elsewhere. Memory order of a 2 x 2
    // grid is (0,0), (0,1), (1,0), (1,1).
    std::vector<uint8_t> data = uniformBlocks(4, 0, OPAQUE_WHITE_A, OPAQUE_WHITE_B);
    putBlock(data, 0, 0, OPAQUE_BLACK_A, OPAQUE_WHITE_B);
    std::optional<Image> image = PVRTCDecoder::decode(data, 8, 8, 4, true);
    ASSERT_TRUE(image);
    struct Case {
        int x, y, grey;
    };
    // A block's own colour holds exactly at its pixel (2, 2), and the weights change by a quarter
    // per pixel. So (3, 2) is a quarter white, 255 / 4 = 64, and (0, 0) is three quarters white,
    // 191.
    const Case cases[] = {
        {2, 2, 0},   // centre of the black block
        {6, 6, 255}, // centre of a white one
        {4, 2, 128}, // halfway between them
        {0, 2, 128}, // halfway across the wrapped edge
        {0, 0, 191}, // between all four, over both edges
        {3, 2, 64},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rgba(*image, c.x, c.y), (std::vector<int>{c.grey, c.grey, c.grey, 255}))
            << c.x << "," << c.y;
}

TEST(PVRTCDecoderTest, FindsBlocksInMortonOrder) {
    struct Case {
        int width, height;
        int blockX, blockY;
        std::size_t index;
    };
    // The index interleaves the block coordinates with y in the lowest bit: (2, 1) takes 1 from y
    // and 8 from x, which is 9. Once the shorter side has no bits left, the rest of the longer
    // side follows on top, so in 16 x 8 the same block is 4 + 1 = 5.
    const Case cases[] = {
        {16, 16, 1, 0, 2}, {16, 16, 0, 1, 1}, {16, 16, 2, 1, 9}, {16, 16, 3, 2, 14},
        {16, 8, 2, 1, 5},  {16, 8, 3, 0, 6},  {8, 16, 1, 2, 6},  {8, 16, 0, 3, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " block " << c.blockX << "," << c.blockY);
        std::size_t count = std::size_t(c.width / 4) * std::size_t(c.height / 4);
        std::vector<uint8_t> data = uniformBlocks(count, 0, OPAQUE_BLACK_A, OPAQUE_WHITE_B);
        putBlock(data, c.index, 0, OPAQUE_WHITE_A, OPAQUE_WHITE_B);
        std::optional<Image> image = PVRTCDecoder::decode(data, c.width, c.height, 4, true);
        ASSERT_TRUE(image);
        // Only one block is white, so its centre shows that the index was right. The pixel on its
        // right edge is halfway to a black neighbour; the modulo wraps it to column 0 for the last
        // block, as for (3, 2) in 16 x 16.
        EXPECT_EQ(image->pixel(c.blockX * 4 + 2, c.blockY * 4 + 2)[0], 255);
        EXPECT_EQ(image->pixel((c.blockX * 4 + 4) % c.width, c.blockY * 4 + 2)[0], 128);
    }
}

TEST(PVRTCDecoderTest, DecodesTwoBitModulationModes) {
    // 8 x 4 blocks, A black, B white. Interpolated mode stores the pixels with x + y even: here rows 0
    // and 2 white, rows 1 and 3 black; the mode bits pick how the others are filled.
    struct Case {
        const char *name;
        uint32_t modulation;
        bool interpolated;
        int pixel10, pixel01, pixel11, pixel41;
    };
    // In the interpolated mode each byte is one row of four two-bit codes. Clearing bit 0 (0xFE)
    // selects the average of four. With bit 0 set, bit 20 chooses between vertical (set) and
    // horizontal (clear, 0xEF). Pixel (1, 0) has white left and right and black above and below,
    // so it gives 255, 0 or 128 by mode.
    const Case cases[] = {
        {"one bit per pixel", 0xF0F0F0F0, false, 0, 0, 0, 255},
        {"vertical", 0x00FF00FF, true, 0, 255, 0, 255},
        {"horizontal", 0x00EF00FF, true, 255, 0, 0, 0},
        {"average of four", 0x00FF00FE, true, 128, 128, 0, 128},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data =
            uniformBlocks(4, c.modulation, OPAQUE_BLACK_A | (c.interpolated ? 1 : 0), OPAQUE_WHITE_B);
        std::optional<Image> image = PVRTCDecoder::decode(data, 16, 8, 2, true);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixel(0, 0)[0], c.interpolated ? 255 : 0);
        EXPECT_EQ(image->pixel(1, 0)[0], c.pixel10);
        EXPECT_EQ(image->pixel(0, 1)[0], c.pixel01);
        EXPECT_EQ(image->pixel(1, 1)[0], c.pixel11);
        EXPECT_EQ(image->pixel(4, 1)[0], c.pixel41);
        // (12, 5) is the same place in the diagonal block, which has the same content.
        EXPECT_EQ(image->pixel(12, 5)[0], image->pixel(4, 1)[0]);
    }
}

TEST(PVRTCDecoderTest, RejectsUnusableLevels) {
    // 64 blocks are exactly what 32 x 32 at 4 bpp needs, 8 x 8 blocks, so one byte less has to
    // fail.
    const std::vector<uint8_t> enough(8 * 64);
    EXPECT_TRUE(PVRTCDecoder::decode(enough, 32, 32, 4, true));
    // Even a 1 x 1 level takes 2 x 2 blocks, which is 32 bytes.
    EXPECT_TRUE(PVRTCDecoder::decode(std::span(enough).first(32), 1, 1, 2, true));
    EXPECT_FALSE(PVRTCDecoder::decode(std::span(enough).first(8 * 64 - 1), 32, 32, 4, true));
    EXPECT_FALSE(PVRTCDecoder::decode(enough, 24, 32, 4, true));
    EXPECT_FALSE(PVRTCDecoder::decode(enough, 0, 32, 4, true));
    EXPECT_FALSE(PVRTCDecoder::decode(enough, 32, 32, 3, true));
}

Image makePattern(int size, const std::function<std::array<uint8_t, 4>(int, int)> &colour) {
    Image image{size, size, std::vector<uint8_t>(std::size_t(size) * size * 4)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::array<uint8_t, 4> c = colour(x, y);
            std::copy(c.begin(), c.end(), image.pixel(x, y));
        }
    return image;
}

// Averages over all channels, alpha included. The size of a sets the loop, so b must have at least
// as many bytes.
double meanError(const Image &a, const Image &b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    return sum / double(a.pixels.size());
}

TEST(PVRTCDecoderTest, RoundTripsEncodedFiles) {
    struct Case {
        const char *name;
        Image image;
        int bitsPerPixel;
        double maxMeanError;
    };
    const Image solid = makePattern(32, [](int, int) { return std::array<uint8_t, 4>{90, 160, 30, 255}; });
    const Image gradient = makePattern(64, [](int x, int y) {
        return std::array<uint8_t, 4>{uint8_t(x * 4), uint8_t(y * 4), 128, 255};
    });
    // The cells are 4 x 4 pixels, the size of a 4 bpp block, so the hard edges fall on block
    // borders.
    const Image checker = makePattern(64, [](int x, int y) {
        uint8_t v = ((x / 4 + y / 4) % 2) ? 255 : 0;
        return std::array<uint8_t, 4>{v, v, v, 255};
    });
    const Image fading = makePattern(32, [](int x, int y) {
        return std::array<uint8_t, 4>{200, 40, 40, uint8_t(x < 16 ? 0 : 255)};
    });
    const Case cases[] = {
        // A solid colour is off by the 5-bit quantisation only.
        {"solid 4 bpp", solid, 4, 2.5},       {"solid 2 bpp", solid, 2, 2.5},
        {"gradient 4 bpp", gradient, 4, 4.0}, {"gradient 2 bpp", gradient, 2, 5.0},
        {"checker 4 bpp", checker, 4, 3.0},   {"checker 2 bpp", checker, 2, 3.0},
        {"alpha 4 bpp", fading, 4, 6.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = PVRTCEncoder::encodePVR(c.image, c.bitsPerPixel, true);
        std::optional<PVRTexture> texture = PVRTexture::parse(file);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->bitsPerPixel, c.bitsPerPixel);
        // A full chain is expected: a width of 32 gives 5 + 1 = 6 levels, ending at 1 x 1.
        EXPECT_EQ(texture->levels.size(), std::size_t(std::log2(c.image.width)) + 1);
        // The texture describes where the levels lie, so the same file bytes must be passed along
        // with it.
        std::optional<std::vector<Image>> levels = PVRTCDecoder::decodeLevels(*texture, file);
        ASSERT_TRUE(levels);
        ASSERT_EQ(levels->size(), texture->levels.size());
        EXPECT_EQ(levels->back().width, 1);
        EXPECT_EQ(levels->back().height, 1);
        // Only the largest level is compared with the source; the smaller ones are checked for
        // number and final size.
        double error = meanError(levels->front(), c.image);
        EXPECT_LT(error, c.maxMeanError);
    }
}

} // namespace
} // namespace qz
