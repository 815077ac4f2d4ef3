#pragma once

#include "Platform/Image/Image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qz {

// Terrain heights in metres, row-major; row 0 is the image's bottom (southern) row.
struct HeightMap {
    std::vector<double> data;
    int width = 0;
    int height = 0;

    // From four bytes per pixel, R, G and B at positions 1, 2 and 3 (alpha first):
    // height = (R * 65536 + G * 256 + B) * 0.1 - 10000.
    HeightMap(std::span<const std::uint8_t> argb, int width, int height);
    // From a decoded terrain-RGB image (rows from the top); none without pixels.
    static std::optional<HeightMap> fromImage(const Image &image);

    // The average of the 3 x 3 samples around texture coordinates (u, v) in [0, 1], edges clamped.
    double sample(double u, double v) const;
};

} // namespace qz
