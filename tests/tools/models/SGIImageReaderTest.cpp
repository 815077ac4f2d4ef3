#include "SGIImageReader.h"

#include <gtest/gtest.h>

using namespace qz;
using namespace qz::models;

namespace {

void putBigEndian(std::vector<uint8_t> &data, std::size_t offset, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        data[offset + std::size_t(i)] = uint8_t(value);
}

// A 2 x 2 RLE RGB image; rows are stored bottom first: the bottom row red, the top row blue.
std::vector<uint8_t> rleImage() {
    std::vector<uint8_t> data(512 + 2 * 6 * 4);
    putBigEndian(data, 0, 474, 2);
    data[2] = 1; // RLE
    data[3] = 1; // bytes per channel
    putBigEndian(data, 4, 3, 2);
    putBigEndian(data, 6, 2, 2);
    putBigEndian(data, 8, 2, 2);
    putBigEndian(data, 10, 3, 2);
    const uint8_t rows[3][2] = {{255, 0}, {0, 0}, {0, 255}}; // per channel: bottom row, top row
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t y = 0; y < 2; ++y) {
            std::size_t table = c * 2 + y;
            putBigEndian(data, 512 + table * 4, uint32_t(data.size()), 4);
            putBigEndian(data, 512 + 24 + table * 4, 3, 4);
            for (uint8_t byte : {uint8_t(2), rows[c][y], uint8_t(0)})
                data.push_back(byte);
        }
    return data;
}

} // namespace

TEST(SGIImageReaderTest, DecodesRunLengthRowsTopRowFirst) {
    std::optional<Image> image = SGIImageReader::decode(rleImage());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 2);
    EXPECT_EQ(image->pixel(1, 0)[2], 255); // top row blue
    EXPECT_EQ(image->pixel(0, 1)[0], 255); // bottom row red
    EXPECT_EQ(image->pixel(0, 1)[3], 255);
}

TEST(SGIImageReaderTest, RefusesBrokenFiles) {
    std::vector<uint8_t> truncated = rleImage();
    truncated.resize(truncated.size() - 2);
    std::vector<uint8_t> overlongRun = rleImage();
    overlongRun[512 + 48] = 3; // three pixels into a row of two
    std::vector<uint8_t> badMagic = rleImage();
    badMagic[1] = 0;
    for (const auto &data : {truncated, overlongRun, badMagic, std::vector<uint8_t>(10)})
        EXPECT_FALSE(SGIImageReader::decode(data));
}
