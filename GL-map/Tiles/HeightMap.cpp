/*
 * Decodes terrain-RGB pixels into heights and samples them smoothly. An image is first reordered
 * to alpha-first pixels with the bottom row leading, which is the layout the constructor reads, so
 * that v grows northwards in sample().
 */
#include "Tiles/HeightMap.h"

#include <algorithm>

namespace qz {

HeightMap::HeightMap(std::span<const std::uint8_t> argb, int width, int height)
    : width(width), height(height) {
    const std::size_t count = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0);
    data.resize(count);
    // Pixels that a short buffer does not cover keep height 0.
    for (std::size_t i = 0; i < count && i * 4 + 3 < argb.size(); ++i) {
        const std::uint8_t *pixel = &argb[i * 4];
        // For example, R 1, G 134, B 160 gives 100000 * 0.1 - 10000 = 0 metres.
        data[i] = (pixel[1] * 65536.0 + pixel[2] * 256.0 + pixel[3]) * 0.1 - 10000.0;
    }
}

std::optional<HeightMap> HeightMap::fromImage(const Image &image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4)
        return std::nullopt;
    // Alpha first, rows from the bottom.
    std::vector<std::uint8_t> argb(image.pixels.size());
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
    for (int row = 0; row < image.height; ++row) {
        // Target row 0 takes the last source row, which flips the image vertically.
        const std::uint8_t *source = &image.pixels[(image.height - 1 - row) * rowBytes];
        std::uint8_t *target = &argb[row * rowBytes];
        for (int x = 0; x < image.width; ++x) {
            target[x * 4 + 0] = source[x * 4 + 3];
            target[x * 4 + 1] = source[x * 4 + 0];
            target[x * 4 + 2] = source[x * 4 + 1];
            target[x * 4 + 3] = source[x * 4 + 2];
        }
    }
    return HeightMap(argb, image.width, image.height);
}

double HeightMap::sample(double u, double v) const {
    if (width <= 0 || height <= 0)
        return 0;
    const int row0 = static_cast<int>(v * height);
    const int col0 = static_cast<int>(u * width);
    double sum = 0;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
            // Clamping repeats edge samples and keeps the sum at nine terms. With v = 1 and height
            // 256, row0 is 256 and all three rows become 255.
            const int row = std::clamp(row0 + dr, 0, height - 1);
            const int col = std::clamp(col0 + dc, 0, width - 1);
            sum += data[static_cast<std::size_t>(row) * width + col];
        }
    return sum / 9;
}

} // namespace qz
