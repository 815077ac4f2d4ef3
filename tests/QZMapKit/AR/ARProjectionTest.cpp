#include "AR/ARProjection.h"

#include "Math/GlobeProjection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz {
namespace {

TEST(ARProjectionTest, TileOfACoordinate) {
    struct Case {
        LatLon latLon;
        int zoom;
        int x, y;
    };
    const Case cases[] = {
        {{0, 0}, 11, 1024, 1024},
        {{51.5074, -0.1278}, 11, 1023, 681},
        {{-33.8688, 151.2093}, 11, 1884, 1228},
        {{40.6413, -73.7781}, 11, 604, 770},
        // Just south-west of (0, 0): truncated toward zero, not floored.
        {{-0.001, -0.001}, 11, 1023, 1024},
        {{85, 179.99}, 3, 7, 0},
    };
    for (const Case &c : cases) {
        const MapTileCoord tile = ARProjection::latLonToTileCoord(c.latLon, c.zoom);
        EXPECT_EQ(tile, MapTileCoord(c.x, c.y, c.zoom)) << c.latLon.lat() << ", " << c.latLon.lon();
    }
}

// The fitted centre tile spans -0.1 … +0.1 on the table, north at -z; its neighbours follow at
// whole tile widths.
TEST(ARProjectionTest, FittedTileSpansOneTileWidthAroundTheOrigin) {
    for (const MapTileCoord &tile :
         {MapTileCoord(1024, 1023, 11), MapTileCoord(1023, 681, 11), MapTileCoord(604, 770, 11)}) {
        ARProjection projection;
        projection.fitToTile(tile);
        const auto corners = tile.corners(projection);
        const Vector3 northWest = projection.latLonToWorldPosition(corners[0]);
        const Vector3 southEast = projection.latLonToWorldPosition(corners[2]);
        EXPECT_NEAR(northWest.x, -0.1, 1e-9);
        EXPECT_NEAR(northWest.z, -0.1, 1e-9);
        EXPECT_NEAR(southEast.x, 0.1, 1e-9);
        EXPECT_NEAR(southEast.z, 0.1, 1e-9);

        // The next tile east and the next south start where this one ends and span as much.
        const auto east = MapTileCoord(tile.x() + 1, tile.y(), 11).corners(projection);
        EXPECT_NEAR(projection.latLonToWorldPosition(east[1]).x, 0.3, 1e-9);
        const auto south = MapTileCoord(tile.x(), tile.y() + 1, 11).corners(projection);
        EXPECT_NEAR(projection.latLonToWorldPosition(south[2]).z, 0.3, 1e-6);
    }
}

// Metres on the table per degree of longitude at zoom 11: one tile (360/2048 degrees) is 0.2 units.
TEST(ARProjectionTest, TableUnitsPerDegree) {
    ARProjection projection;
    projection.fitToTile(MapTileCoord(1024, 1023, 11));
    const double perDegree = projection.latLonToWorldPosition(LatLon(0.05, 1)).x -
                             projection.latLonToWorldPosition(LatLon(0.05, 0)).x;
    EXPECT_NEAR(perDegree, 0.2 * 2048 / 360, 1e-9);
    // A coordinate on the tile's west edge lands on x = -0.1.
    EXPECT_NEAR(projection.latLonToWorldPosition(LatLon(0.05, 0)).x, -0.1, 1e-12);
}

TEST(ARProjectionTest, HeightsInMetresScaleTo64000FeetPerUnit) {
    ARProjection projection;
    projection.fitToTile(MapTileCoord(1024, 1023, 11));
    EXPECT_DOUBLE_EQ(projection.latLonToWorldPosition(LatLon(0, 0, 19507.2)).y, 1.0);
    EXPECT_DOUBLE_EQ(projection.latLonToWorldPosition(LatLon(0, 0, 19507.2), 9753.6).y, 0.5);
    EXPECT_DOUBLE_EQ(projection.latLonToWorldPosition(LatLon(0, 0)).y, 0.0);
}

} // namespace
} // namespace qz
