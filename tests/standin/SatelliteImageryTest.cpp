#include "SatelliteImagery.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(SatelliteImageryTest, LowZoomTilesAreFilteredNotAliased) {
    // A one-pixel checkerboard whose size is no power of two, so that tile pixels fall at every
    // phase of it: point samples would show moire from black to white, a filtered tile is grey,
    // up to the poles where Mercator squeezes the rows.
    Image checkerboard{1000, 500, std::vector<uint8_t>(1000 * 500 * 4)};
    for (int y = 0; y < checkerboard.height; ++y)
        for (int x = 0; x < checkerboard.width; ++x) {
            uint8_t *p = checkerboard.pixel(x, y);
            p[0] = p[1] = p[2] = (x + y) % 2 ? 255 : 0;
            p[3] = 255;
        }
    SatelliteImagery imagery(std::move(checkerboard));

    Image tile = imagery.renderTile({0, 0, 0});
    ASSERT_EQ(tile.width, TILE_SIZE);
    ASSERT_EQ(tile.height, TILE_SIZE);
    int lowest = 255, highest = 0;
    for (int y = 0; y < tile.height; ++y)
        for (int x = 0; x < tile.width; ++x) {
            lowest = std::min<int>(lowest, tile.pixel(x, y)[0]);
            highest = std::max<int>(highest, tile.pixel(x, y)[0]);
            ASSERT_EQ(tile.pixel(x, y)[3], 255);
        }
    EXPECT_GE(lowest, 128 - 16);
    EXPECT_LE(highest, 128 + 16);
}

} // namespace
} // namespace qz
