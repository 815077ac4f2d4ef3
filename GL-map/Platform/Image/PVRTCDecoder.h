#pragma once

#include "Platform/Image/Image.h"
#include "Platform/Image/PVRTexture.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qz {

// PVRTC1 (2 and 4 bpp) to RGBA8 on the CPU, as the GPU interface has no compressed formats.
// Colours come out as stored: PVRTC has no notion of premultiplication.
class PVRTCDecoder {
public:
    // One level of width x height pixels (powers of two) from its Morton-ordered 64-bit blocks.
    // Without alpha every pixel is opaque. None when the size is not a power of two or too large, or
    // when fewer than PVRTexture::levelLength bytes are given.
    static std::optional<Image> decode(std::span<const uint8_t> blocks, int width, int height,
                                       int bitsPerPixel, bool hasAlpha);

    // Every level of a parsed file, largest first.
    static std::optional<std::vector<Image>> decodeLevels(const PVRTexture &texture,
                                                          std::span<const uint8_t> data);
};

} // namespace qz
