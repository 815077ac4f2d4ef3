/*
 * Cuts Web-Mercator tiles out of one equirectangular image. The constructor halves the image
 * repeatedly into levels_, which the const methods then only read. For each tile row, renderTile
 * turns the number of source pixels under a tile pixel into a level of detail and a sample count.
 * It averages that many calls to sample, which blends two neighbouring levels read through
 * sampleLevel.
 */
#include "SatelliteImagery.h"

#include "Platform/Image/ImageDecoder.h"
#include "SharedSourceFile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qz {
namespace {

// More samples than this along a footprint add time, not quality.
constexpr int MAX_ANISOTROPY = 16;

// The % operator keeps the sign of i: with n = 8, -1 stays -1 until n is added to make 7.
int wrap(int i, int n) {
    i %= n;
    return i < 0 ? i + n : i;
}

} // namespace

std::shared_ptr<const SatelliteImagery> SatelliteImagery::load(const std::filesystem::path &path) {
    return loadSharedSourceFile<SatelliteImagery>(path, [](const std::vector<uint8_t> &bytes) {
        auto image = ImageDecoder::decode(bytes, false);
        return image ? std::optional<SatelliteImagery>(std::in_place, std::move(*image)) : std::nullopt;
    });
}

SatelliteImagery::SatelliteImagery(Image equirectangular) {
    levels_.push_back({equirectangular.width, equirectangular.height, std::move(equirectangular.pixels)});
    // 2 x 2 box averages down to a level one pixel high; an odd last column or row is reused.
    while (levels_.back().width > 1 && levels_.back().height > 1) {
        const Level &fine = levels_.back();
        // Integer halving keeps 2 * x + 1 inside the finer level: 5 columns give 2, read from
        // columns 0 to 3. fine refers into levels_, so it must not be used after push_back, which
        // may move the levels.
        Level coarse{fine.width / 2, fine.height / 2, {}};
        coarse.rgba.resize(std::size_t(coarse.width) * coarse.height * 4);
        for (int y = 0; y < coarse.height; ++y)
            for (int x = 0; x < coarse.width; ++x)
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int fx, int fy) {
                        return int(fine.rgba[(std::size_t(fy) * fine.width + fx) * 4 + c]);
                    };
                    int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                              at(2 * x + 1, 2 * y + 1);
                    coarse.rgba[(std::size_t(y) * coarse.width + x) * 4 + c] = uint8_t((sum + 2) / 4);
                }
        levels_.push_back(std::move(coarse));
    }
}

void SatelliteImagery::sampleLevel(const Level &level, double u, double v, float rgb[3]) const {
    // Scales to this level, then shifts pixel centres onto whole indices: from 8 columns to 4, u =
    // 3 gives x = 1, so column 1 counts alone.
    double x = u * level.width / width() - 0.5;
    double y = v * level.height / height() - 0.5;
    double fx = std::floor(x), fy = std::floor(y);
    float tx = float(x - fx), ty = float(y - fy);
    // At x = -0.5 the last column blends with the first, which closes the seam at longitude 180;
    // at y = -0.5 both rows clamp to 0.
    int x0 = wrap(int(fx), level.width), x1 = wrap(int(fx) + 1, level.width);
    int y0 = std::clamp(int(fy), 0, level.height - 1), y1 = std::clamp(int(fy) + 1, 0, level.height - 1);
    const uint8_t *row0 = level.rgba.data() + std::size_t(y0) * level.width * 4;
    const uint8_t *row1 = level.rgba.data() + std::size_t(y1) * level.width * 4;
    for (int c = 0; c < 3; ++c) {
        float top = row0[x0 * 4 + c] + (row0[x1 * 4 + c] - row0[x0 * 4 + c]) * tx;
        float bottom = row1[x0 * 4 + c] + (row1[x1 * 4 + c] - row1[x0 * 4 + c]) * tx;
        rgb[c] = top + (bottom - top) * ty;
    }
}

void SatelliteImagery::sample(double u, double v, double lod, float rgb[3]) const {
    int last = int(levels_.size()) - 1;
    if (lod <= 0) {
        sampleLevel(levels_.front(), u, v, rgb);
        return;
    }
    // A lod of 1.25 takes three quarters of level 1 and one quarter of level 2; past the end, both
    // indices stop at the coarsest level.
    int fine = std::min(int(lod), last), coarse = std::min(fine + 1, last);
    float t = fine == coarse ? 0.0f : float(lod - fine);
    float a[3], b[3];
    sampleLevel(levels_[fine], u, v, a);
    sampleLevel(levels_[coarse], u, v, b);
    for (int c = 0; c < 3; ++c)
        rgb[c] = a[c] + (b[c] - a[c]) * t;
}

Image SatelliteImagery::renderTile(const TileAddress &tile) const {
    Image image{TILE_SIZE, TILE_SIZE, std::vector<uint8_t>(std::size_t(TILE_SIZE) * TILE_SIZE * 4)};
    const double tilePixels = double(TILE_SIZE) * tile.tilesPerSide();
    // Source pixels per tile pixel: constant across, shrinking with cos(latitude) up and down.
    const double footprintAcross = width() / tilePixels;
    // Doubled because height() spans 180 degrees but width() 360. A 4096 x 2048 image at 1024
    // tilePixels gives 4 by 4 at the equator and 4 by 2 at latitude 60.
    const double footprintDownAtEquator = 2.0 * height() / tilePixels;

    std::vector<double> columnU(TILE_SIZE);
    for (int i = 0; i < TILE_SIZE; ++i) {
        double longitude = TileAddress::longitudeAt(tile.x + (i + 0.5) / TILE_SIZE, tile.z);
        columnU[i] = (longitude + 180.0) / 360.0 * width();
    }

    for (int j = 0; j < TILE_SIZE; ++j) {
        double latitude = TileAddress::latitudeAt(tile.y + (j + 0.5) / TILE_SIZE, tile.z);
        double v = (90.0 - latitude) / 180.0 * height();
        double footprintDown = footprintDownAtEquator * std::cos(latitude * std::numbers::pi / 180.0);
        double minor = std::min(footprintAcross, footprintDown);
        double major = std::max(footprintAcross, footprintDown);
        // The shorter side picks the level, so detail along it is kept while samples cover the
        // longer side: 4 by 2 gives lod 1 and 2 samples.
        double lod = minor > 1.0 ? std::log2(minor) : 0.0;
        int samples =
            major > 1.0 ? std::clamp(int(std::ceil(major / std::max(minor, 1.0))), 1, MAX_ANISOTROPY) : 1;
        bool alongU = footprintAcross >= footprintDown;
        // Spreads the samples over the whole footprint even when MAX_ANISOTROPY limits them; for 4
        // by 2, the offsets are -1 and +1.
        double step = samples > 1 ? std::max(major, 1.0) / samples : 0.0;

        uint8_t *out = image.pixel(0, j);
        for (int i = 0; i < TILE_SIZE; ++i, out += 4) {
            float sum[3] = {0, 0, 0};
            for (int s = 0; s < samples; ++s) {
                double offset = (s + 0.5 - samples / 2.0) * step;
                float rgb[3];
                sample(columnU[i] + (alongU ? offset : 0.0), v + (alongU ? 0.0 : offset), lod, rgb);
                for (int c = 0; c < 3; ++c)
                    sum[c] += rgb[c];
            }
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t(std::clamp(sum[c] / samples + 0.5f, 0.0f, 255.0f));
            out[3] = 255;
        }
    }
    return image;
}

} // namespace qz
