#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz {

// Decoded images larger than this are refused: no texture needs it, and hostile headers
// must not make us allocate gigabytes.
inline constexpr std::size_t MAX_IMAGE_BYTES = std::size_t(256) << 20;

// RGBA8 pixels, rows from top to bottom, width * 4 bytes per row.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;

    std::size_t bytesPerRow() const { return std::size_t(width) * 4; }
    uint8_t *pixel(int x, int y) {
        return pixels.data() + std::size_t(y) * bytesPerRow() + std::size_t(x) * 4;
    }
    const uint8_t *pixel(int x, int y) const {
        return pixels.data() + std::size_t(y) * bytesPerRow() + std::size_t(x) * 4;
    }
};

// Whether width x height RGBA8 pixels are non-empty and within MAX_IMAGE_BYTES.
inline bool isAcceptableImageSize(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= MAX_IMAGE_BYTES && height <= MAX_IMAGE_BYTES &&
           width * height * 4 <= MAX_IMAGE_BYTES;
}

} // namespace qz
