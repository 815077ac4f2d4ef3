/*
 * Takes a latitude-longitude grid of heights out of a NetCDF file, interpolates between its points
 * and encodes the result as terrain tiles. load parses the bytes and passes them to fromNetCDF,
 * which uses the first two-dimensional numeric variable whose axes and values can be read, unpacks
 * it and constructs the grid. renderTerrainTile then asks heightAt once per pixel. Heights are
 * stored row by row, one row per latitude, and both axes are held as a first value and a step.
 */
#include "ElevationGrid.h"

#include "NetCDFFile.h"
#include "SharedSourceFile.h"

#include <cstdint>
#include <string>

namespace qz {
namespace {

// The value at index i is first + i * step; the step is negative when, say, latitudes run from
// north to south.
struct Axis {
    double first = 0, step = 0;
};

// An evenly spaced coordinate variable's first value and step (from its ends, as the stored
// values carry rounding).
std::optional<Axis> axisOf(const NetCDFFile &file, uint32_t dimension) {
    // By NetCDF convention a dimension's coordinate variable bears the dimension's own name.
    const NetCDFFile::Variable *variable = file.variable(file.dimensions()[dimension].name);
    if (!variable || variable->dimensions.size() != 1 || variable->dimensions.front() != dimension)
        return std::nullopt;
    auto values = file.readDoubles(*variable);
    if (!values || values->size() < 2)
        return std::nullopt;
    double step = (values->back() - values->front()) / double(values->size() - 1);
    // heightAt divides by the step, so zero must not pass.
    if (!std::isfinite(step) || step == 0)
        return std::nullopt;
    return Axis{values->front(), step};
}

bool hasUnits(const NetCDFFile &file, uint32_t dimension, std::string_view prefix) {
    const NetCDFFile::Variable *variable = file.variable(file.dimensions()[dimension].name);
    const NetCDFFile::Attribute *units = variable ? variable->attribute("units") : nullptr;
    // Missing units count as no match, so fromNetCDF still accepts axes without them and turns
    // away only those marked the other way round.
    return units && units->text().starts_with(prefix);
}

} // namespace

std::shared_ptr<const ElevationGrid> ElevationGrid::load(const std::filesystem::path &path) {
    return loadSharedSourceFile<ElevationGrid>(path, [](std::vector<uint8_t> bytes) {
        auto file = NetCDFFile::parse(std::move(bytes));
        return file ? fromNetCDF(*file) : std::nullopt;
    });
}

std::optional<ElevationGrid> ElevationGrid::fromNetCDF(const NetCDFFile &file) {
    for (const NetCDFFile::Variable &variable : file.variables()) {
        if (variable.dimensions.size() != 2 || variable.type == NetCDFFile::Type::character)
            continue;
        uint32_t rows = variable.dimensions[0], columns = variable.dimensions[1];
        auto latitude = axisOf(file, rows), longitude = axisOf(file, columns);
        if (!latitude || !longitude || hasUnits(file, rows, "degrees_east") ||
            hasUnits(file, columns, "degrees_north"))
            continue;
        auto heights = file.readFloats(variable);
        // Each axis has at least two values, so this limit on their product also keeps width and
        // height within an int.
        if (!heights || heights->size() > std::size_t(INT32_MAX))
            continue;

        // Packed values and holes: unpack, and let holes read as sea level.
        auto number = [&](const char *name) {
            const NetCDFFile::Attribute *attribute = variable.attribute(name);
            return attribute ? attribute->number() : std::nullopt;
        };
        double scale = number("scale_factor").value_or(1.0), offset = number("add_offset").value_or(0.0);
        std::optional<double> missing = number("_FillValue"), alsoMissing = number("missing_value");
        // Holes are recognised before unpacking because the fill value is in packed form. With
        // scale 0.5 and offset 10, a stored 100 becomes 60, while a hole becomes 0, not the
        // offset.
        for (float &height : *heights) {
            bool isHole = std::isnan(height) || (missing && height == float(*missing)) ||
                          (alsoMissing && height == float(*alsoMissing));
            height = isHole ? 0.0f : float(height * scale + offset);
        }
        int width = int(file.dimensions()[columns].length), height = int(file.dimensions()[rows].length);
        return ElevationGrid(width, height, longitude->first, longitude->step, latitude->first,
                             latitude->step, std::move(*heights));
    }
    return std::nullopt;
}

// With 4321 columns 1/12 degree apart, the period is 4320 and the width spans over 360 degrees, so
// the grid wraps. wrapsLongitude_ is worked out from periodColumns_, which must therefore stay
// declared ahead of it.
ElevationGrid::ElevationGrid(int width, int height, double firstLongitude, double longitudeStep,
                             double firstLatitude, double latitudeStep, std::vector<float> heights)
    : width_(width), height_(height), firstLongitude_(firstLongitude), longitudeStep_(longitudeStep),
      firstLatitude_(firstLatitude), latitudeStep_(latitudeStep),
      // A grid of 4320 columns 1/12 degree apart spans the globe; one that repeats its first
      // column at 360 degrees does too.
      periodColumns_(std::round(360.0 / std::abs(longitudeStep))),
      wrapsLongitude_(std::abs(width * longitudeStep) >= 359.999 && periodColumns_ >= 1),
      heights_(std::move(heights)) {}

double ElevationGrid::heightAt(double latitude, double longitude) const {
    double column = (longitude - firstLongitude_) / longitudeStep_;
    double row = std::clamp((latitude - firstLatitude_) / latitudeStep_, 0.0, double(height_ - 1));
    // fmod keeps the sign, so the period is added and the remainder taken again: column -10 of
    // 4320 becomes 4310.
    if (wrapsLongitude_)
        column = std::fmod(std::fmod(column, periodColumns_) + periodColumns_, periodColumns_);
    else
        column = std::clamp(column, 0.0, double(width_ - 1));
    // A file's axes may put a place at an infinite column, which no wrapping reaches.
    if (!std::isfinite(column))
        column = 0;

    int c0 = std::min(int(column), width_ - 1), r0 = std::min(int(row), height_ - 1);
    // In a wrapping grid of 4320 columns, column 4319.5 blends the last column and column 0 half
    // and half. Without wrapping, the last column is its own neighbour.
    int c1 = c0 + 1 < width_ ? c0 + 1 : (wrapsLongitude_ ? 0 : c0);
    int r1 = std::min(r0 + 1, height_ - 1);
    double tc = column - c0, tr = row - r0;
    auto at = [&](int r, int c) {
        return double(heights_[std::size_t(r) * width_ + c]);
    };
    // The names fit latitudes that ascend. When they descend, r0 is the northern row, yet the
    // blend is still right, since tr is measured from r0.
    double south = at(r0, c0) + (at(r0, c1) - at(r0, c0)) * tc;
    double north = at(r1, c0) + (at(r1, c1) - at(r1, c0)) * tc;
    return south + (north - south) * tr;
}

Image ElevationGrid::renderTerrainTile(const TileAddress &tile) const {
    Image image{TILE_SIZE, TILE_SIZE, std::vector<uint8_t>(std::size_t(TILE_SIZE) * TILE_SIZE * 4)};
    // Longitude depends only on the pixel's column, so it is worked out once per tile rather than
    // once per pixel. Adding a half samples pixel centres.
    std::vector<double> longitudes(TILE_SIZE);
    for (int i = 0; i < TILE_SIZE; ++i)
        longitudes[i] = TileAddress::longitudeAt(tile.x + (i + 0.5) / TILE_SIZE, tile.z);
    for (int j = 0; j < TILE_SIZE; ++j) {
        double latitude = TileAddress::latitudeAt(tile.y + (j + 0.5) / TILE_SIZE, tile.z);
        uint8_t *out = image.pixel(0, j);
        for (int i = 0; i < TILE_SIZE; ++i, out += 4) {
            TerrainRGB::encode(heightAt(latitude, longitudes[i]), out);
            // Holes already read as sea level, so each pixel has a height and is opaque.
            out[3] = 255;
        }
    }
    return image;
}

} // namespace qz
