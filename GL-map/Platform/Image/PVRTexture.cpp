/*
 * Reads and writes the PVR header and works out where each mipmap level lies. Parsing checks the
 * pixel type, size and data length, then walks down from the largest level, giving each one
 * levelLength bytes until the declared data is used up. The number of levels therefore follows
 * from the data length, not from the header's mipmap count. No pixel data is copied; levels hold
 * offsets only.
 */
#include "Platform/Image/PVRTexture.h"

#include "Platform/Image/Image.h"

#include <algorithm>
#include <bit>

namespace qz {
namespace {

uint32_t readUInt32LE(const uint8_t *bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void writeUInt32LE(uint8_t *bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}

} // namespace

std::optional<PVRTexHeader> PVRTexHeader::read(std::span<const uint8_t> data) {
    if (data.size() < SIZE)
        return std::nullopt;
    uint32_t fields[13];
    // Fields are taken in the order the struct declares them, height before width, and bytes()
    // must list them in the same order.
    for (int i = 0; i < 13; ++i)
        fields[i] = readUInt32LE(data.data() + 4 * i);
    return PVRTexHeader{fields[0], fields[1], fields[2], fields[3],  fields[4],  fields[5], fields[6],
                        fields[7], fields[8], fields[9], fields[10], fields[11], fields[12]};
}

std::array<uint8_t, PVRTexHeader::SIZE> PVRTexHeader::bytes() const {
    const uint32_t fields[13] = {headerLength, height, width,      numMipmaps,   flags,
                                 dataLength,   bpp,    bitmaskRed, bitmaskGreen, bitmaskBlue,
                                 bitmaskAlpha, pvrTag, numSurfs};
    std::array<uint8_t, SIZE> bytes{};
    for (int i = 0; i < 13; ++i)
        writeUInt32LE(bytes.data() + 4 * i, fields[i]);
    return bytes;
}

std::size_t PVRTexture::levelLength(int width, int height, int bitsPerPixel) {
    // At 2 bpp an 8 x 8 level has 1 x 2 blocks by division, raised to 2 x 2, so it takes 32 bytes.
    int blockWidth = bitsPerPixel == 2 ? 8 : 4;
    std::size_t widthBlocks = std::size_t(std::max(width / blockWidth, 2));
    std::size_t heightBlocks = std::size_t(std::max(height / 4, 2));
    return widthBlocks * heightBlocks * 8;
}

std::optional<PVRTexture> PVRTexture::parse(std::span<const uint8_t> data) {
    std::optional<PVRTexHeader> header = PVRTexHeader::read(data);
    // The low bit of the pixel type tells 2 from 4 bpp; the rest must say PVRTC.
    if (!header || (header->flags & 0xFE) != PVRTexHeader::PIXEL_TYPE_PVRTC_2)
        return std::nullopt;
    // The single-bit test turns away zero as well.
    if (!isAcceptableImageSize(header->width, header->height) || !std::has_single_bit(header->width) ||
        !std::has_single_bit(header->height))
        return std::nullopt;
    std::size_t dataLength = header->dataLength;
    // A header was read, so data.size() is at least SIZE and the subtraction cannot wrap.
    if (dataLength == 0 || dataLength > data.size() - PVRTexHeader::SIZE)
        return std::nullopt;

    PVRTexture texture;
    texture.header = *header;
    texture.width = int(header->width);
    texture.height = int(header->height);
    texture.bitsPerPixel = (header->flags & 0xFF) == PVRTexHeader::PIXEL_TYPE_PVRTC_2 ? 2 : 4;
    texture.hasAlpha = (header->flags & PVRTexHeader::FLAG_ALPHA) != 0;

    // A full chain halves the larger side down to 1: 8 gives 4 levels, for 8, 4, 2 and 1.
    std::size_t maxLevels = std::size_t(std::bit_width(std::max(header->width, header->height)));
    int width = texture.width, height = texture.height;
    // Succeeds only when the lengths add up exactly. An 8 x 8 texture at 4 bpp uses 32 bytes per
    // level, so 64 bytes make two levels, while 48 bytes or a fifth level give none.
    for (std::size_t offset = 0; offset < dataLength;) {
        std::size_t length = levelLength(width, height, texture.bitsPerPixel);
        if (length > dataLength - offset || texture.levels.size() == maxLevels)
            return std::nullopt;
        texture.levels.push_back({width, height, PVRTexHeader::SIZE + offset, length});
        offset += length;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    return texture;
}

} // namespace qz
