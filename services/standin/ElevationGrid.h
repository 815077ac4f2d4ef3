#pragma once

#include "Platform/Image/Image.h"
#include "TileAddress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace qz {

class NetCDFFile;

// Terrain-RGB: height = (R * 65536 + G * 256 + B) * 0.1 - 10000 metres.
namespace TerrainRGB {

inline constexpr uint32_t MAX_CODE = (1u << 24) - 1;

inline void encode(double height, uint8_t rgb[3]) {
    double code = std::round((height + 10000.0) / 0.1);
    auto value = uint32_t(std::clamp(std::isnan(code) ? 0.0 : code, 0.0, double(MAX_CODE)));
    rgb[0] = uint8_t(value >> 16);
    rgb[1] = uint8_t(value >> 8);
    rgb[2] = uint8_t(value);
}

inline double decode(const uint8_t rgb[3]) {
    return (rgb[0] * 65536.0 + rgb[1] * 256.0 + rgb[2]) * 0.1 - 10000.0;
}

} // namespace TerrainRGB

// Heights in metres on a regular latitude/longitude grid, land and sea floor, sampled
// bilinearly. Read-only once made, so one instance serves every thread.
class ElevationGrid {
public:
    // The grid of the netCDF file at that path, read once per process and shared while anyone
    // holds it; none when it is missing or has no usable grid.
    static std::shared_ptr<const ElevationGrid> load(const std::filesystem::path &path);

    // The first two-dimensional variable whose dimensions have coordinate variables, rows along
    // latitude and columns along longitude, both evenly spaced.
    static std::optional<ElevationGrid> fromNetCDF(const NetCDFFile &file);

    // Rows from firstLatitude in steps of latitudeStep (either direction), columns likewise.
    ElevationGrid(int width, int height, double firstLongitude, double longitudeStep, double firstLatitude,
                  double latitudeStep, std::vector<float> heights);

    int width() const { return width_; }
    int height() const { return height_; }

    // Bilinear; wraps around the globe when the columns span it, else clamps at the edges.
    double heightAt(double latitude, double longitude) const;

    // TILE_SIZE x TILE_SIZE terrain-RGB pixels at the tile pixels' centres, alpha 255.
    Image renderTerrainTile(const TileAddress &tile) const;

private:
    int width_, height_;
    double firstLongitude_, longitudeStep_, firstLatitude_, latitudeStep_;
    // Columns around the globe; wrapping only when that is at least one column.
    double periodColumns_;
    bool wrapsLongitude_;
    std::vector<float> heights_;
};

} // namespace qz
