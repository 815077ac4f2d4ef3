#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qz {

// One plane of a captured image: rows of width * channels bytes, packed, top row first.
struct ARPixelPlane {
    int width = 0;
    int height = 0;
    int channels = 1;
    std::vector<std::uint8_t> bytes;

    std::size_t bytesPerRow() const { return static_cast<std::size_t>(width) * channels; }
};

// A captured camera image in two planes: plane 0 is luma Y (one byte a pixel, an R8 texture), plane 1
// the interleaved chroma Cb, Cr at half the width and height, rounded up (two bytes a pixel, an RG8
// texture). The encoding is BT.601 at full range (as JPEG): every byte uses 0...255, chroma centred
// on 128. With the bytes read as 0...1:
//   R = Y + 1.402 (Cr - 0.5)
//   G = Y - 0.344136 (Cb - 0.5) - 0.714136 (Cr - 0.5)
//   B = Y + 1.772 (Cb - 0.5)
struct ARPixelBuffer {
    std::vector<ARPixelPlane> planes;

    std::size_t planeCount() const { return planes.size(); }
    int width() const { return planes.empty() ? 0 : planes[0].width; }
    int height() const { return planes.empty() ? 0 : planes[0].height; }

    // From packed 8-bit RGB (or BGR) rows; each chroma sample averages its 2 x 2 pixels (fewer at an
    // odd edge). Sizes below 1 or too few bytes give an empty buffer.
    static ARPixelBuffer fromRGB(std::span<const std::uint8_t> pixels, int width, int height,
                                 std::size_t bytesPerRow, bool bgr = false);
    // Packed 8-bit RGB, each pixel with the chroma of its 2 x 2 block; empty unless the two planes
    // have the sizes above.
    std::vector<std::uint8_t> toRGB() const;
};

} // namespace qz
