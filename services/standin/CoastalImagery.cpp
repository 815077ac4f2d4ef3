/*
 * Renders satellite tiles whose shoreline comes from coastline polygons instead of the coarse
 * image. Preparation makes two full images from the plain one, one with land colours spread over
 * the water and one with sea colours spread over the land, plus a table of sea colour by depth.
 * For each tile, renderTile draws both images, mixes them by the water coverage of each pixel,
 * shades the sea by depth and fades the result in over the zoom levels. Without coastlines, or
 * below FIRST_ZOOM, the plain image is drawn alone.
 */
#include "CoastalImagery.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace qz {
namespace {

// Depths from the shelf to the deep ocean floor, spread over the bins by the logarithm. The
// elevation grid is ~9 km coarse: in bays and fjords it reads land or a few metres, so shallower
// water is shaded as the shelf, and its grid cells do not show as steps of colour.
constexpr double SHALLOWEST = 40.0, DEEPEST = 8000.0;
// Sea ice covers the polar seas in the image; their colours would tint every sea.
constexpr double PALETTE_LATITUDE = 60.0;

// Maps a depth to a fractional bin index: 40 m and less, land included, gives 0, and 8000 m and
// more gives bins - 1. The middle lies near 566 m, the geometric mean of the two limits.
double depthPosition(double depth, int bins) {
    double t = std::log(std::clamp(depth, SHALLOWEST, DEEPEST) / SHALLOWEST) / std::log(DEEPEST / SHALLOWEST);
    return std::clamp(t, 0.0, 1.0) * (bins - 1);
}

// The largest (or smallest) value within `radius` pixels, wrapping across the antimeridian.
std::vector<float> windowExtreme(const std::vector<float> &values, int width, int height, int radius,
                                 bool largest) {
    // A square window's extreme is the extreme over rows of the extremes over columns, so two
    // one-dimensional passes give the same result as a full search with far fewer reads.
    auto pick = [largest](float a, float b) {
        return largest ? std::max(a, b) : std::min(a, b);
    };
    std::vector<float> across(values.size()), out(values.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float v = values[std::size_t(y) * width + x];
            // Adding width before the remainder keeps the index from going negative, which holds
            // only while radius is no larger than width.
            for (int d = -radius; d <= radius; ++d)
                v = pick(v, values[std::size_t(y) * width + (x + d + width) % width]);
            across[std::size_t(y) * width + x] = v;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float v = across[std::size_t(y) * width + x];
            // Rows do not wrap: past the top or bottom the edge row is repeated.
            for (int d = -radius; d <= radius; ++d)
                v = pick(v, across[std::size_t(std::clamp(y + d, 0, height - 1)) * width + x]);
            out[std::size_t(y) * width + x] = v;
        }
    return out;
}

// The image with every pixel that is not `valid` filled from the valid ones around it (pull-push:
// averages of the valid pixels down a pyramid, then each hole takes the coarser level's colour,
// interpolated, on the way back up).
Image fillFromValid(const SatelliteImagery &image, const std::vector<uint8_t> &valid) {
    struct Level {
        int width, height;
        std::vector<float> rgbw; // colour times weight, then weight
    };
    const int width = image.width(), height = image.height();
    const std::vector<uint8_t> &rgba = image.pixels();
    // Halves rounding up, so that index / 2 always fits: size 5 becomes 3, and its last index 4
    // falls in cell 2.
    auto down = [](int size) {
        return std::max(1, (size + 1) / 2);
    };

    std::vector<Level> levels;
    // The first level is already half the image's size; the full-size pixels are read from and
    // written to the image itself.
    levels.push_back({down(width), down(height), {}});
    levels[0].rgbw.assign(std::size_t(levels[0].width) * levels[0].height * 4, 0.0f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::size_t from = std::size_t(y) * width + x;
            if (!valid[from])
                continue;
            float *to = &levels[0].rgbw[(std::size_t(y / 2) * levels[0].width + x / 2) * 4];
            for (int c = 0; c < 3; ++c)
                to[c] += rgba[from * 4 + c];
            to[3] += 1;
        }
    // Sums and weights are added up unnormalised down to a single cell, so a coarse cell's average
    // counts each valid pixel once.
    while (levels.back().width > 1 || levels.back().height > 1) {
        const Level &fine = levels.back();
        Level coarse{down(fine.width), down(fine.height), {}};
        coarse.rgbw.assign(std::size_t(coarse.width) * coarse.height * 4, 0.0f);
        for (int y = 0; y < fine.height; ++y)
            for (int x = 0; x < fine.width; ++x)
                for (int c = 0; c < 4; ++c)
                    coarse.rgbw[(std::size_t(y / 2) * coarse.width + x / 2) * 4 + c] +=
                        fine.rgbw[(std::size_t(y) * fine.width + x) * 4 + c];
        // This may move the stored levels and leave the reference fine dangling, so it must come
        // after the last use of fine.
        levels.push_back(std::move(coarse));
    }

    // Each level's colours made whole, coarsest first; a level's holes sample the one above.
    auto sampleAbove = [](const Level &above, double u, double v, float rgb[3]) {
        // Converts a position in the finer level to cell centres of the coarser one. The centre of
        // fine cell 3 is 3.5, which gives 1.25: three quarters of cell 1 and one quarter of cell
        // 2.
        double x = std::clamp(u / 2 - 0.5, 0.0, above.width - 1.0),
               y = std::clamp(v / 2 - 0.5, 0.0, above.height - 1.0);
        int x0 = int(x), y0 = int(y), x1 = std::min(x0 + 1, above.width - 1),
            y1 = std::min(y0 + 1, above.height - 1);
        float tx = float(x - x0), ty = float(y - y0);
        auto at = [&](int px, int py, int c) {
            return above.rgbw[(std::size_t(py) * above.width + px) * 4 + c];
        };
        for (int c = 0; c < 3; ++c) {
            float top = at(x0, y0, c) + (at(x1, y0, c) - at(x0, y0, c)) * tx;
            float bottom = at(x0, y1, c) + (at(x1, y1, c) - at(x0, y1, c)) * tx;
            rgb[c] = top + (bottom - top) * ty;
        }
    };
    // The order matters: a hole reads the level above, whose sums must already have been divided
    // into colours and whose own holes must be filled.
    for (int l = int(levels.size()) - 1; l >= 0; --l) {
        Level &level = levels[l];
        for (int y = 0; y < level.height; ++y)
            for (int x = 0; x < level.width; ++x) {
                float *p = &level.rgbw[(std::size_t(y) * level.width + x) * 4];
                if (p[3] > 0) {
                    for (int c = 0; c < 3; ++c)
                        p[c] /= p[3];
                } else if (l + 1 < int(levels.size())) {
                    // Only the three colours are written; the weight stays 0. If no pixel is
                    // valid, the single top cell has nothing to sample and the fill is black.
                    sampleAbove(levels[l + 1], x + 0.5, y + 0.5, p);
                }
            }
    }

    // Starts as a copy, so valid pixels and every alpha value stay exactly as they were.
    Image filled{width, height, rgba};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::size_t at = std::size_t(y) * width + x;
            if (valid[at])
                continue;
            float rgb[3];
            sampleAbove(levels[0], x + 0.5, y + 0.5, rgb);
            for (int c = 0; c < 3; ++c)
                filled.pixels[at * 4 + c] = uint8_t(std::clamp(rgb[c] + 0.5f, 0.0f, 255.0f));
        }
    return filled;
}

} // namespace

float CoastalImagery::shoreWeight(int zoom) {
    // Rises linearly from 0 at the level before FIRST_ZOOM to 1 at FULL_ZOOM, so FIRST_ZOOM itself
    // already shows some of the shore.
    return std::clamp(float(zoom - FIRST_ZOOM + 1) / float(FULL_ZOOM - FIRST_ZOOM + 1), 0.0f, 1.0f);
}

CoastalImagery::CoastalImagery(std::shared_ptr<const SatelliteImagery> plain,
                               std::shared_ptr<const CoastlineIndex> coastlines,
                               std::shared_ptr<const ElevationGrid> elevation)
    : plain_(std::move(plain)), coastlines_(std::move(coastlines)), elevation_(std::move(elevation)),
      shores_([this]() -> std::shared_ptr<const Shores> {
          // The function captures this and reads the members set before it, so it must not run
          // once this object is gone. A null result makes renderTile fall back to the plain image.
          return coastlines_ ? prepareShores(*plain_, *coastlines_, elevation_.get()) : nullptr;
      }) {}

std::shared_ptr<const CoastalImagery::Shores> CoastalImagery::prepareShores(const SatelliteImagery &plain,
                                                                            const CoastlineIndex &coastlines,
                                                                            const ElevationGrid *elevation) {
    const int width = plain.width(), height = plain.height();

    // How much of each image pixel is water, from the coarsest band's polygons.
    std::vector<CoastRing> rings = coastlines.waterRings(FIRST_ZOOM, {0, 0, 1, 1});
    // The rings come in Mercator unit coordinates while the image has evenly spaced latitudes, so
    // y goes through the latitude. A point at y 0.5 is on the equator and lands at height / 2.
    for (CoastRing &ring : rings)
        for (Vector2 &p : ring)
            p = {p.x * width, (90.0 - TileAddress::latitudeAt(p.y, 0)) / 180.0 * height};
    CoverageRaster coverage(width, height);
    coverage.fill(rings);

    // Clear of the shore on either side. Beyond the Mercator square's latitudes there are no
    // polygons: those pixels count as both.
    const std::vector<float> most = windowExtreme(coverage.coverage(), width, height, COAST_MARGIN, true);
    const std::vector<float> least = windowExtreme(coverage.coverage(), width, height, COAST_MARGIN, false);
    std::vector<uint8_t> isLand(most.size()), isWater(most.size());
    const double polar = TileAddress::latitudeAt(0, 0);
    for (int y = 0; y < height; ++y) {
        bool outside = std::abs(90.0 - (y + 0.5) / height * 180.0) > polar;
        for (int x = 0; x < width; ++x) {
            std::size_t at = std::size_t(y) * width + x;
            // A pixel is clear land when even the wettest pixel within COAST_MARGIN is under 2%
            // water, and clear water when the driest is over 98%. Pixels near the shore are
            // neither, so their mixed colours are replaced in both images.
            isLand[at] = outside || most[at] < 0.02f;
            isWater[at] = outside || least[at] > 0.98f;
        }
    }
    auto shores = std::make_shared<Shores>(Shores{
        SatelliteImagery(fillFromValid(plain, isLand)), SatelliteImagery(fillFromValid(plain, isWater)), {}});

    // The image's sea colour at each depth, averaged over open water.
    if (!elevation)
        return shores;
    std::array<std::array<double, 4>, DEPTH_BINS> sums{};
    // Every second row and column is enough for an average and reads a quarter of the pixels.
    for (int y = 0; y < height; y += 2) {
        const double latitude = 90.0 - (y + 0.5) / height * 180.0;
        if (std::abs(latitude) > PALETTE_LATITUDE)
            continue;
        for (int x = 0; x < width; x += 2) {
            std::size_t at = std::size_t(y) * width + x;
            if (!isWater[at])
                continue;
            // Heights are positive upwards, so the sign is turned. Where the grid reads land in
            // open water, the negative depth falls in the first bin.
            double depth = -elevation->heightAt(latitude, (x + 0.5) / width * 360.0 - 180.0);
            auto &sum = sums[std::size_t(std::lround(depthPosition(depth, DEPTH_BINS)))];
            for (int c = 0; c < 3; ++c)
                sum[c] += plain.pixels()[at * 4 + c];
            sum[3] += 1;
        }
    }
    for (int bin = 0; bin < DEPTH_BINS; ++bin) {
        // An empty bin borrows from the nearest bin that has samples.
        int from = bin;
        // Searches outwards one step at a time, trying the shallower side first. If bin 5 and bin
        // 4 are empty and bin 6 has samples, bin 5 takes bin 6's colour. If no bin has samples,
        // the colours stay 0.
        for (int d = 1; sums[from][3] == 0 && d < DEPTH_BINS; ++d)
            from = bin - d >= 0 && sums[bin - d][3] > 0 ? bin - d : std::min(bin + d, DEPTH_BINS - 1);
        for (int c = 0; c < 3; ++c)
            shores->depthColours[bin][c] = sums[from][3] > 0 ? float(sums[from][c] / sums[from][3]) : 0.0f;
    }
    return shores;
}

void CoastalImagery::Shores::depthColour(double depth, float rgb[3]) const {
    double position = depthPosition(depth, DEPTH_BINS);
    // Position 2.25 takes three quarters of bin 2 and one quarter of bin 3. The last bin has no
    // successor and is paired with itself.
    int lower = int(position), upper = std::min(lower + 1, DEPTH_BINS - 1);
    float t = float(position - lower);
    for (int c = 0; c < 3; ++c)
        rgb[c] = depthColours[lower][c] + (depthColours[upper][c] - depthColours[lower][c]) * t;
}

CoverageRaster CoastalImagery::waterCoverage(const CoastlineIndex &coastlines, const TileAddress &tile) {
    CoverageRaster raster(TILE_SIZE, TILE_SIZE);
    if (!CoastlineIndex::coversZoom(tile.z))
        return raster;
    // The area asked for is one pixel wider than the tile on each side, so that the edges made by
    // clipping lie outside the tile and do not touch the coverage of its border pixels.
    const double n = tile.tilesPerSide(), pixel = 1.0 / (n * TILE_SIZE);
    const CoastRect area{tile.x / n - pixel, tile.y / n - pixel, (tile.x + 1) / n + pixel,
                         (tile.y + 1) / n + pixel};
    const CoastRect pixels{-1, -1, TILE_SIZE + 1.0, TILE_SIZE + 1.0};
    std::vector<CoastRing> rings = coastlines.waterRings(tile.z, area);
    for (CoastRing &ring : rings) {
        // From the unit square to this tile's pixels: with n = 4 and tile.x = 1, an x of 0.375
        // becomes half of TILE_SIZE.
        for (Vector2 &p : ring)
            p = {(p.x * n - tile.x) * TILE_SIZE, (p.y * n - tile.y) * TILE_SIZE};
        ring = clipRing(ring, pixels);
    }
    raster.fill(rings);
    return raster;
}

Image CoastalImagery::renderTile(const TileAddress &tile) const {
    const Shores *shores = tile.z >= FIRST_ZOOM ? shores_.get() : nullptr;
    if (!shores)
        return plain_->renderTile(tile);
    // The water rendering doubles as the output buffer, so each pixel's sea colour has to be read
    // before the mixed colour overwrites it.
    Image image = shores->water.renderTile(tile);
    const Image land = shores->land.renderTile(tile);
    const CoverageRaster coverage = waterCoverage(*coastlines_, tile);
    const float weight = shoreWeight(tile.z);
    // At full weight the plain image would not contribute, so its rendering is skipped.
    const std::optional<Image> plain = weight < 1 ? std::optional(plain_->renderTile(tile)) : std::nullopt;

    // Longitude depends only on the column, so it is worked out once for all rows.
    std::vector<double> longitudes(TILE_SIZE);
    for (int i = 0; i < TILE_SIZE; ++i)
        longitudes[i] = TileAddress::longitudeAt(tile.x + (i + 0.5) / TILE_SIZE, tile.z);
    for (int j = 0; j < TILE_SIZE; ++j) {
        const double latitude = TileAddress::latitudeAt(tile.y + (j + 0.5) / TILE_SIZE, tile.z);
        for (int i = 0; i < TILE_SIZE; ++i) {
            uint8_t *out = image.pixel(i, j);
            const uint8_t *ground = land.pixel(i, j);
            const float water = coverage.at(i, j);
            float sea[3] = {float(out[0]), float(out[1]), float(out[2])};
            if (elevation_ && water > 0) {
                float shaded[3];
                shores->depthColour(-elevation_->heightAt(latitude, longitudes[i]), shaded);
                // Moves the image's own sea colour towards the depth colour by DEPTH_SHARE, which
                // keeps part of the local colour.
                for (int c = 0; c < 3; ++c)
                    sea[c] += (shaded[c] - sea[c]) * DEPTH_SHARE;
            }
            for (int c = 0; c < 3; ++c) {
                // With ground 100, sea 20 and water 0.25 the colour is 80; at weight 0.5 over a
                // plain value of 60 it becomes 70.
                float colour = ground[c] + (sea[c] - ground[c]) * water;
                if (plain)
                    colour = plain->pixel(i, j)[c] + (colour - plain->pixel(i, j)[c]) * weight;
                // Adding 0.5 before the cast rounds to the nearest value instead of cutting off
                // the fraction.
                out[c] = uint8_t(std::clamp(colour + 0.5f, 0.0f, 255.0f));
            }
        }
    }
    return image;
}

} // namespace qz
