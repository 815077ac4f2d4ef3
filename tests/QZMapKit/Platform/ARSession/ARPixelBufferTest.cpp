/*
 * Checks the conversion between packed RGB and a full-range luma plane plus a half-size plane of
 * interleaved Cb and Cr. Known colours go in through fromRGB, the planes are compared with
 * expected values, and toRGB brings them back. Unusable input must yield a buffer without planes
 * or an empty vector.
 */
#include "Platform/ARSession/ARPixelBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qz {
namespace {

// A 4 x 4 image of four 2 x 2 blocks, each one colour, so each chroma sample sees one colour.
TEST(ARPixelBufferTest, KnownColoursGiveFullRangeBT601Planes) {
    struct Case {
        std::array<std::uint8_t, 3> rgb;
        std::array<std::uint8_t, 3> yCbCr;
    };
    const Case cases[] = {
        {{255, 0, 0}, {76, 85, 255}},
        {{0, 255, 0}, {150, 44, 21}},
        {{0, 0, 255}, {29, 255, 107}},
        {{255, 255, 255}, {255, 128, 128}},
    };
    std::vector<std::uint8_t> rgb(4 * 4 * 3);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Pixel (3, 1) falls in block 0 * 2 + 1 = 1, the green one, so cases run left to
            // right, then top to bottom.
            const auto &colour = cases[(y / 2) * 2 + x / 2].rgb;
            std::copy(colour.begin(), colour.end(), rgb.begin() + (y * 4 + x) * 3);
        }
    }
    const ARPixelBuffer buffer = ARPixelBuffer::fromRGB(rgb, 4, 4, 12);
    ASSERT_EQ(buffer.planeCount(), 2u);
    const ARPixelPlane &luma = buffer.planes[0];
    const ARPixelPlane &chroma = buffer.planes[1];
    EXPECT_EQ(luma.channels, 1);
    EXPECT_EQ(chroma.channels, 2);
    ASSERT_EQ(chroma.width, 2);
    ASSERT_EQ(chroma.height, 2);
    for (int block = 0; block < 4; ++block) {
        SCOPED_TRACE(block);
        const int x = (block % 2) * 2;
        const int y = (block / 2) * 2;
        EXPECT_EQ(luma.bytes[y * 4 + x + 1], cases[block].yCbCr[0]);
        // Cb comes before Cr. With a 2 x 2 chroma plane the block number is also the sample
        // number, so block 3 sits at bytes 6 and 7.
        EXPECT_EQ(chroma.bytes[block * 2], cases[block].yCbCr[1]);
        EXPECT_EQ(chroma.bytes[block * 2 + 1], cases[block].yCbCr[2]);
    }
    // Back to RGB within rounding; pure red saturates Cr, so it comes back a little off.
    const std::vector<std::uint8_t> back = buffer.toRGB();
    ASSERT_EQ(back.size(), rgb.size());
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        EXPECT_NEAR(back[i], rgb[i], 3) << i;
    }
}

TEST(ARPixelBufferTest, OddSizesAndBadInput) {
    const std::vector<std::uint8_t> grey(3 * 3 * 3, 90);
    // Chroma sizes round up: 3 pixels need 2 samples, or the last column and row would have no
    // colour.
    const ARPixelBuffer odd = ARPixelBuffer::fromRGB(grey, 3, 3, 9, true);
    ASSERT_EQ(odd.planeCount(), 2u);
    EXPECT_EQ(odd.planes[1].width, 2);
    EXPECT_EQ(odd.planes[1].height, 2);
    EXPECT_EQ(odd.toRGB(), grey);

    // Four by three pixels need 36 bytes and grey holds 27.
    EXPECT_EQ(ARPixelBuffer::fromRGB(grey, 4, 3, 12).planeCount(), 0u); // too few bytes
    EXPECT_EQ(ARPixelBuffer::fromRGB(grey, 0, 3, 0).planeCount(), 0u);
    EXPECT_EQ(ARPixelBuffer::fromRGB(grey, 3, 3, 6).planeCount(), 0u); // rows shorter than a pixel row

    // Each check starts from the valid buffer and breaks one thing, so an empty result can only
    // come from that change.
    ARPixelBuffer mismatched = odd;
    mismatched.planes[1].width = 1;
    EXPECT_TRUE(mismatched.toRGB().empty());
    mismatched = odd;
    mismatched.planes[0].bytes.resize(4);
    EXPECT_TRUE(mismatched.toRGB().empty());
    EXPECT_TRUE(ARPixelBuffer{}.toRGB().empty());
}

} // namespace
} // namespace qz
