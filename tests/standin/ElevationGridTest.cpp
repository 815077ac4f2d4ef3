/*
 * Checks how a height grid is read from netCDF, sampled and packed into RGB. NetCDFWriter lays out
 * a small file byte by byte, makeGridFile fills it, and the reading test takes it through
 * NetCDFFile::parse and ElevationGrid::fromNetCDF before asking for heights. The damage test cuts
 * and overwrites the same bytes, so the layout decides where its damage lands. The remaining tests
 * need no file.
 */
#include "ElevationGrid.h"
#include "NetCDFFile.h"

#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace qz {
namespace {

// A netCDF classic file in memory: a 3 x 4 grid of packed shorts (metres / 10) with one hole,
// latitude -60, 0, 60 and longitude 0, 90, 180, 270 (so it wraps around the globe).
class NetCDFWriter {
public:
    std::vector<uint8_t> bytes;

    void u32(uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(v >> shift));
    }
    // Adds two bytes and no padding, so a lone short in an attribute needs pad() after it; the
    // twelve heights fill 24 bytes and end aligned by themselves.
    void i16(int16_t v) {
        bytes.push_back(uint8_t(uint16_t(v) >> 8));
        bytes.push_back(uint8_t(v));
    }
    void f64(double v) {
        uint64_t bits = std::bit_cast<uint64_t>(v);
        u32(uint32_t(bits >> 32));
        u32(uint32_t(bits));
    }
    void pad() {
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    void name(const std::string &text) {
        u32(uint32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        pad();
    }
    // Writes a whole attribute list of one entry, so a variable with two attributes, like height,
    // has to write its own list head instead.
    void unitsAttribute(const std::string &units) {
        u32(0x0C), u32(1);
        name("units");
        u32(2), u32(uint32_t(units.size()));
        bytes.insert(bytes.end(), units.begin(), units.end());
        pad();
    }
    std::size_t beginPlaceholder() {
        u32(0);
        return bytes.size() - 4;
    }
    // Fills a place kept by beginPlaceholder with the current end of the file. A variable's data
    // offset is unknown until the headers are complete, so this must run right before that
    // variable's first value is written.
    void patch(std::size_t at) {
        uint32_t offset = uint32_t(bytes.size());
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(offset >> (24 - 8 * i));
    }
};

std::vector<uint8_t> makeGridFile() {
    NetCDFWriter w;
    w.bytes = {'C', 'D', 'F', 1};
    w.u32(0);
    w.u32(0x0A), w.u32(2);
    w.name("lat"), w.u32(3);
    w.name("lon"), w.u32(4);
    w.u32(0), w.u32(0); // no global attributes
    w.u32(0x0B), w.u32(3);

    w.name("lat"), w.u32(1), w.u32(0);
    w.unitsAttribute("degrees_north");
    w.u32(6), w.u32(24);
    std::size_t latBegin = w.beginPlaceholder();

    w.name("lon"), w.u32(1), w.u32(1);
    w.unitsAttribute("degrees_east");
    w.u32(6), w.u32(32);
    std::size_t lonBegin = w.beginPlaceholder();

    w.name("height"), w.u32(2), w.u32(0), w.u32(1);
    w.u32(0x0C), w.u32(2);
    w.name("scale_factor"), w.u32(6), w.u32(1), w.f64(10.0);
    w.name("_FillValue"), w.u32(3), w.u32(1), w.i16(-32768), w.pad();
    w.u32(3), w.u32(24);
    std::size_t heightBegin = w.beginPlaceholder();

    w.patch(latBegin);
    for (double lat : {-60.0, 0.0, 60.0})
        w.f64(lat);
    w.patch(lonBegin);
    for (double lon : {0.0, 90.0, 180.0, 270.0})
        w.f64(lon);
    w.patch(heightBegin);
    for (int16_t h : {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, -32768, 110})
        w.i16(h);
    return w.bytes;
}

TEST(ElevationGridTest, ReadsAGridFromNetCDFAndSamplesItBilinearly) {
    auto file = NetCDFFile::parse(makeGridFile());
    ASSERT_TRUE(file);
    auto grid = ElevationGrid::fromNetCDF(*file);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->width(), 4);
    EXPECT_EQ(grid->height(), 3);

    struct Case {
        double latitude, longitude, height;
    };
    // Heights are the stored shorts times 10, so the row at -60 is 0, 100, 200, 300. Longitude 315
    // lies halfway between 300 at 270 and 0 at 360, hence 150; -45 and 675 are the same place.
    // Latitudes beyond the outer rows take the nearest row. The hole counts as 0 in a blend too:
    // at 30, 135 the corners 500, 600, 900 and 0 average 500.
    const Case cases[] = {
        {-60, 0, 0},     {0, 90, 500},    {-30, 0, 200}, {0, 45, 450},   {60, 90, 900},   {-60, 315, 150},
        {-60, -45, 150}, {-60, 675, 150}, {60, 180, 0},  {-90, 90, 100}, {90, 270, 1100}, {30, 135, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.latitude) + ", " + std::to_string(c.longitude));
        EXPECT_NEAR(grid->heightAt(c.latitude, c.longitude), c.height, 1e-6);
    }
}

TEST(ElevationGridTest, BrokenFilesGiveNothing) {
    std::vector<uint8_t> whole = makeGridFile();
    // Every cut of the file, then a few bytes of the header turned to 0xFF.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        auto file =
            NetCDFFile::parse(std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(size)));
        EXPECT_FALSE(file && ElevationGrid::fromNetCDF(*file));
    }
    // These offsets hit the record count, the number of dimensions, the first dimension's name,
    // the first variable's name and that variable's data size.
    for (std::size_t at : {4u, 12u, 20u, 60u, 120u}) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> broken = whole;
        std::memset(broken.data() + at, 0xFF, 4);
        auto file = NetCDFFile::parse(broken);
        if (file)
            ElevationGrid::fromNetCDF(*file); // must not crash; what it finds is unspecified
    }
}

// Axes a damaged file can give: a step wider than the globe, or places at an infinite column.
TEST(ElevationGridTest, OddAxesStillSampleTheGrid) {
    const std::vector<float> heights = {1, 2, 3, 4};
    // In the second grid, longitude 0 gives (0 + 1e308) / 1e-300, which overflows to infinity. A
    // blend of the four heights stays within 1 to 4, and a NaN would fail both comparisons below.
    const ElevationGrid grids[] = {
        ElevationGrid(2, 2, 0, 1000, 0, 1, heights),
        ElevationGrid(2, 2, -1e308, 1e-300, 0, 1, heights),
        ElevationGrid(2, 2, 0, 180, 0, 1, heights),
    };
    for (const auto &grid : grids)
        for (double longitude : {-180.0, 0.0, 90.0, 540.0}) {
            double height = grid.heightAt(0.5, longitude);
            EXPECT_TRUE(height >= 1 && height <= 4) << longitude << " " << height;
        }
}

TEST(TerrainRGBTest, EncodesHeightsInTenthsOfAMetreAboveMinus10000) {
    struct Case {
        double height;
        uint8_t rgb[3];
    };
    // Height 0 is 100000 tenths above -10000, or 1 * 65536 + 134 * 256 + 160. Heights outside the
    // range stick at its ends.
    const Case cases[] = {
        {-10000, {0, 0, 0}},     {0, {1, 134, 160}},    {-20000, {0, 0, 0}},  {1e9, {255, 255, 255}},
        {8848.04, {2, 224, 64}}, {-10994.0, {0, 0, 0}}, {-9999.9, {0, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        uint8_t rgb[3];
        TerrainRGB::encode(c.height, rgb);
        EXPECT_EQ(rgb[0], c.rgb[0]);
        EXPECT_EQ(rgb[1], c.rgb[1]);
        EXPECT_EQ(rgb[2], c.rgb[2]);
    }
    uint8_t everest[3];
    TerrainRGB::encode(8848.04, everest);
    EXPECT_NEAR(TerrainRGB::decode(everest), 8848.0, 1e-6);
}

} // namespace
} // namespace qz
