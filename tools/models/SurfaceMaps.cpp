/*
 * Derives companion textures from a diffuse atlas and its uv triangles. The normal map shrinks the
 * diffuse first and then turns brightness differences between neighbouring texels into slopes. The
 * tint mask rasterises triangles into a coverage grid and then widens the result into a second
 * image.
 */
#include "SurfaceMaps.h"

#include "PVRTCEncoder.h"
#include "Rasterizer.h"

#include <cmath>

namespace qz::models {

namespace {

// How strongly brightness steps tilt the normal.
constexpr double RELIEF = 1.5;

// Coordinates wrap around, so the texel left of column 0 is the last column; adding the width once
// covers the -1 that normalMap asks for.
double brightness(const Image &image, int x, int y) {
    const uint8_t *p = image.pixel((x + image.width) % image.width, (y + image.height) % image.height);
    return (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255;
}

} // namespace

// Halves until the width fits, so 1024 reaches 256 in two steps. Only the width is tested, and
// size must be positive.
Image SurfaceMaps::scaledDown(Image image, int size) {
    while (image.width > size)
        image = PVRTCEncoder::halfSize(image);
    return image;
}

Image SurfaceMaps::normalMap(const Image &diffuse, int size) {
    Image source = scaledDown(diffuse, size);
    Image normals{source.width, source.height, std::vector<uint8_t>(source.pixels.size())};
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            double du = brightness(source, x + 1, y) - brightness(source, x - 1, y);
            // Image rows run down, v runs up.
            double dv = brightness(source, x, y - 1) - brightness(source, x, y + 1);
            // The slope is negated so that the normal leans away from the brighter side. A flat
            // area gives (0, 0, 1), stored as 128, 128, 255.
            double nx = -RELIEF * du, ny = -RELIEF * dv, length = std::sqrt(nx * nx + ny * ny + 1);
            uint8_t *out = normals.pixel(x, y);
            out[0] = uint8_t(std::lround((nx / length * 0.5 + 0.5) * 255));
            out[1] = uint8_t(std::lround((ny / length * 0.5 + 0.5) * 255));
            out[2] = uint8_t(std::lround((1 / length * 0.5 + 0.5) * 255));
            out[3] = 255;
        }
    return normals;
}

// The uvs have v running up, so it is flipped to reach image rows; triangles are expected within 0
// to 1.
Image SurfaceMaps::tintMask(const std::vector<std::array<Vector2, 3>> &tinted, int size) {
    std::vector<uint8_t> covered(std::size_t(size) * std::size_t(size), 0);
    for (const auto &uvs : tinted) {
        std::array<Vector2, 3> p;
        for (std::size_t k = 0; k < 3; ++k)
            p[k] = {uvs[k].x * size, (1 - uvs[k].y) * size};
        Rasterizer::fill(p[0], p[1], p[2], size, size, [&](int x, int y, double, double, double) {
            covered[std::size_t(y) * std::size_t(size) + std::size_t(x)] = 1;
        });
        // Slivers thinner than a texel still mark the texels their corners fall in.
        for (const Vector2 &corner : p) {
            // A uv of exactly 1 lands on size, one past the last texel, hence the clamp.
            int x = std::clamp(int(corner.x), 0, size - 1), y = std::clamp(int(corner.y), 0, size - 1);
            covered[std::size_t(y) * std::size_t(size) + std::size_t(x)] = 1;
        }
    }
    Image mask{size, size, std::vector<uint8_t>(std::size_t(size) * std::size_t(size) * 4, 0)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Growth reads the untouched coverage grid and writes elsewhere; growing in place
            // would spread further with each texel. A single covered texel becomes a 3 x 3 block.
            bool on = false;
            for (int dy = -1; dy <= 1 && !on; ++dy)
                for (int dx = -1; dx <= 1 && !on; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    on = nx >= 0 && ny >= 0 && nx < size && ny < size &&
                         covered[std::size_t(ny) * std::size_t(size) + std::size_t(nx)];
                }
            uint8_t *out = mask.pixel(x, y);
            out[0] = out[1] = out[2] = on ? 255 : 0;
            out[3] = 255;
        }
    return mask;
}

} // namespace qz::models
