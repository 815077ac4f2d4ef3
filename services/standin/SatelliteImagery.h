#pragma once

#include "Platform/Image/Image.h"
#include "TileAddress.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace qz {

// A whole-earth image in the equirectangular projection (longitude -180 at the left edge, north
// at the top) that Web-Mercator tiles are cut from on demand. Read-only once made, so one
// instance serves every thread.
class SatelliteImagery {
public:
    // The image at that path, decoded once per process and shared while anyone holds it; none
    // when it is missing or does not decode.
    static std::shared_ptr<const SatelliteImagery> load(const std::filesystem::path &path);

    explicit SatelliteImagery(Image equirectangular);

    int width() const { return levels_.front().width; }
    int height() const { return levels_.front().height; }
    // The image it was made from, RGBA rows from the top.
    const std::vector<uint8_t> &pixels() const { return levels_.front().rgba; }

    // TILE_SIZE x TILE_SIZE, opaque. Bilinear where a tile pixel is smaller than a source pixel;
    // where it covers several, trilinear from the box-filtered mip levels, with extra samples
    // along the longer side of the footprint (Mercator squeezes latitude towards the poles).
    Image renderTile(const TileAddress &tile) const;

private:
    struct Level {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };
    std::vector<Level> levels_;

    // u, v in pixels of level 0 (pixel centres at +0.5); wraps in longitude, clamps at the poles.
    void sample(double u, double v, double lod, float rgb[3]) const;
    void sampleLevel(const Level &level, double u, double v, float rgb[3]) const;
};

} // namespace qz
