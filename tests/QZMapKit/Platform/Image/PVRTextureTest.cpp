/*
 * Checks how a PVR header is read and written, which files the parser accepts and how it divides
 * the data into mipmap levels. One helper builds files whose header may disagree with the bytes
 * that follow, and the parsing tests feed these to the parser. Block data stays zero because
 * parsing is judged by sizes, flags and offsets alone.
 */
#include "Platform/Image/PVRTexture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace qz {
namespace {

// dataLength is what the header claims and bytesAfterHeader is what the file really holds, so a
// test can make them differ. Fields not set here, such as numMipmaps, keep their defaults; the
// level counts expected below therefore have to follow from the data length.
std::vector<uint8_t> pvrFile(uint32_t width, uint32_t height, uint32_t flags, uint32_t dataLength,
                             std::size_t bytesAfterHeader) {
    PVRTexHeader header;
    header.headerLength = PVRTexHeader::SIZE;
    header.width = width;
    header.height = height;
    header.flags = flags;
    header.dataLength = dataLength;
    header.pvrTag = PVRTexHeader::PVR_TAG;
    std::array<uint8_t, PVRTexHeader::SIZE> bytes = header.bytes();
    std::vector<uint8_t> file(bytes.begin(), bytes.end());
    file.resize(file.size() + bytesAfterHeader);
    return file;
}

TEST(PVRTextureTest, HeaderFieldsAreLittleEndianInOrder) {
    std::vector<uint8_t> bytes(PVRTexHeader::SIZE);
    // Each field gets its own low byte and a high byte of 0x80, so field 0 reads as 0x80000001. A
    // swapped field, a reversed byte order or a lost top bit would each change a value.
    for (std::size_t field = 0; field < 13; ++field) {
        bytes[4 * field] = uint8_t(field + 1);
        bytes[4 * field + 3] = 0x80;
    }
    std::optional<PVRTexHeader> header = PVRTexHeader::read(bytes);
    ASSERT_TRUE(header);
    // Listed in file order, where height comes before width.
    const uint32_t fields[] = {
        header->headerLength, header->height, header->width,      header->numMipmaps,   header->flags,
        header->dataLength,   header->bpp,    header->bitmaskRed, header->bitmaskGreen, header->bitmaskBlue,
        header->bitmaskAlpha, header->pvrTag, header->numSurfs};
    for (uint32_t i = 0; i < 13; ++i)
        EXPECT_EQ(fields[i], 0x80000000u + i + 1) << i;
    std::array<uint8_t, PVRTexHeader::SIZE> written = header->bytes();
    EXPECT_TRUE(std::equal(written.begin(), written.end(), bytes.begin()));
    // 13 fields of 4 bytes make 52, so 51 bytes are one too few.
    EXPECT_FALSE(PVRTexHeader::read(std::vector<uint8_t>(51)));
}

TEST(PVRTextureTest, AcceptsOnlyWellFormedPVRTC) {
    const uint32_t level4bpp16 = 4 * 4 * 8; // 16 x 16 at 4 bpp
    struct Case {
        const char *name;
        std::vector<uint8_t> file;
        bool accepted;
    };
    // The low byte of the flags is the pixel type and must match as a whole: 0x18 and 0x19 pass,
    // 0x98 does not. For the 4 GiB case, adding the 52 header bytes in 32 bits would wrap to 51
    // and look as if it fitted. After the 128 bytes of a 16 x 16 level, the 8 x 8 level needs 32,
    // so 16 more are a cut level. A 1 x 1 texture uses 32 bytes and has no further level for the
    // other 32.
    const Case cases[] = {
        {"PVRTC 4 bpp", pvrFile(16, 16, 0x19, level4bpp16, level4bpp16), true},
        {"PVRTC 2 bpp with alpha and mipmap flags", pvrFile(32, 16, 0x8118, 4 * 4 * 8, 4 * 4 * 8), true},
        {"trailing bytes after the data", pvrFile(16, 16, 0x19, level4bpp16, level4bpp16 + 5), true},
        {"header only", std::vector<uint8_t>(pvrFile(16, 16, 0x19, 0, 0)), false},
        {"shorter than a header", std::vector<uint8_t>(51, 0x19), false},
        {"pixel type 0x1A", pvrFile(16, 16, 0x1A, level4bpp16, level4bpp16), false},
        {"pixel type 0x0C (RGBA 8888)", pvrFile(16, 16, 0x0C, 16 * 16 * 4, 16 * 16 * 4), false},
        {"pixel type 0x98", pvrFile(16, 16, 0x98, level4bpp16, level4bpp16), false},
        {"data length past the end", pvrFile(16, 16, 0x19, level4bpp16, level4bpp16 - 1), false},
        {"data length of 4 GiB", pvrFile(16, 16, 0x19, 0xFFFFFFFF, level4bpp16), false},
        {"zero width", pvrFile(0, 16, 0x19, level4bpp16, level4bpp16), false},
        {"width not a power of two", pvrFile(12, 16, 0x19, level4bpp16, level4bpp16), false},
        {"too large", pvrFile(65536, 65536, 0x19, level4bpp16, level4bpp16), false},
        {"last level cut short", pvrFile(16, 16, 0x19, level4bpp16 + 16, level4bpp16 + 16), false},
        {"more levels than a full chain", pvrFile(1, 1, 0x19, 64, 64), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PVRTexture::parse(c.file).has_value(), c.accepted);
    }
}

TEST(PVRTextureTest, SplitsTheMipmapChainIntoLevels) {
    struct Case {
        uint32_t width, height, flags;
        int bitsPerPixel;
        std::vector<std::size_t> lengths;
    };
    // A level is never less than 2 blocks in either direction. At 2 bpp a block is 8 x 4 pixels,
    // so 64 x 64 is 8 x 16 blocks, 1024 bytes. In 64 x 16 at 4 bpp, the 16 x 4 level would be 4 x
    // 1 blocks but takes 4 x 2, 64 bytes.
    const Case cases[] = {
        // 512 x 512 at 4 bpp: from 8 x 8 down every level is 2 x 2 blocks.
        {512, 512, 0x19, 4, {131072, 32768, 8192, 2048, 512, 128, 32, 32, 32, 32}},
        {64, 64, 0x8018, 2, {1024, 256, 64, 32, 32, 32, 32}},
        {64, 16, 0x19, 4, {512, 128, 64, 32, 32, 32, 32}},
        {8, 8, 0x19, 4, {32}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.bitsPerPixel << " bpp");
        std::size_t total = 0;
        for (std::size_t length : c.lengths)
            total += length;
        std::vector<uint8_t> file = pvrFile(c.width, c.height, c.flags, uint32_t(total), total);
        std::optional<PVRTexture> texture = PVRTexture::parse(file);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->width, int(c.width));
        EXPECT_EQ(texture->height, int(c.height));
        EXPECT_EQ(texture->bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(texture->hasAlpha, (c.flags & 0x8000) != 0);
        ASSERT_EQ(texture->levels.size(), c.lengths.size());
        std::size_t offset = PVRTexHeader::SIZE;
        for (std::size_t i = 0; i < c.lengths.size(); ++i) {
            const PVRTexture::Level &level = texture->levels[i];
            // The shorter side reaches 1 first and stays there: for 64 x 16, level 5 is 2 x 1.
            EXPECT_EQ(level.width, std::max(int(c.width) >> i, 1)) << i;
            EXPECT_EQ(level.height, std::max(int(c.height) >> i, 1)) << i;
            EXPECT_EQ(level.offset, offset) << i;
            EXPECT_EQ(level.length, c.lengths[i]) << i;
            // Comparing addresses shows that the level data is a view into the file and not a
            // copy, so the file must outlive it.
            EXPECT_EQ(texture->levelData(file, i).data(), file.data() + offset) << i;
            offset += c.lengths[i];
        }
    }
}

} // namespace
} // namespace qz
