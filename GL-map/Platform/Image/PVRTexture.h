#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qz {

// The PVR version 2 file header: thirteen little-endian 32-bit fields, the texture data after it.
struct PVRTexHeader {
    static constexpr std::size_t SIZE = 52;
    static constexpr uint32_t PIXEL_TYPE_PVRTC_2 = 0x18;
    static constexpr uint32_t PIXEL_TYPE_PVRTC_4 = 0x19;
    static constexpr uint32_t FLAG_MIPMAPS = 0x100;
    static constexpr uint32_t FLAG_ALPHA = 0x8000;
    static constexpr uint32_t PVR_TAG = 0x21525650; // "PVR!"

    uint32_t headerLength = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t numMipmaps = 0;
    uint32_t flags = 0;
    uint32_t dataLength = 0;
    uint32_t bpp = 0;
    uint32_t bitmaskRed = 0;
    uint32_t bitmaskGreen = 0;
    uint32_t bitmaskBlue = 0;
    uint32_t bitmaskAlpha = 0;
    uint32_t pvrTag = 0;
    uint32_t numSurfs = 0;

    // None when fewer than SIZE bytes are given.
    static std::optional<PVRTexHeader> read(std::span<const uint8_t> data);
    std::array<uint8_t, SIZE> bytes() const;
};

// A PVRTC-compressed PVR v2 file split into its mipmap levels. Levels refer to the parsed bytes,
// which the caller keeps.
struct PVRTexture {
    struct Level {
        int width = 0, height = 0;
        std::size_t offset = 0; // into the parsed bytes, past the header
        std::size_t length = 0;
    };

    PVRTexHeader header;
    int width = 0, height = 0;
    int bitsPerPixel = 0; // 2 or 4
    bool hasAlpha = false;
    std::vector<Level> levels;

    // None for anything but PVRTC 2 or 4 bpp, sizes that are zero, not powers of two or too large,
    // a data length that reaches past the bytes given or does not split into whole levels, and more
    // levels than a full mipmap chain.
    static std::optional<PVRTexture> parse(std::span<const uint8_t> data);

    // Bytes of one level of a PVRTC level of the given size: blocks of 8 x 4 (2 bpp) or 4 x 4 (4 bpp)
    // pixels, at least 2 x 2 blocks, 8 bytes each.
    static std::size_t levelLength(int width, int height, int bitsPerPixel);

    std::span<const uint8_t> levelData(std::span<const uint8_t> data, std::size_t level) const {
        return data.subspan(levels[level].offset, levels[level].length);
    }
};

} // namespace qz
