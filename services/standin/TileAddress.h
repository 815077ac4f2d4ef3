#pragma once

#include "StandinRequest.h"
#include "StandinResponse.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace qz {

inline constexpr int TILE_SIZE = 256;
inline constexpr int MAX_TILE_ZOOM = 18;

// A Web-Mercator tile; y counts rows from the north edge, as the tile pyramid does.
struct TileAddress {
    int z = 0;
    int x = 0;
    int y = 0;

    int tilesPerSide() const { return 1 << z; }

    // Degrees at a point given in tiles of this level (x from the antimeridian eastwards, y from
    // the north edge southwards); whole numbers are tile corners.
    static double longitudeAt(double tileX, int z);
    static double latitudeAt(double tileY, int z);

    friend bool operator==(const TileAddress &, const TileAddress &) = default;
};

// The tile a request asks for, or the one-line 400 answer that says what is wrong with it.
using TileParseResult = std::variant<TileAddress, StandinResponse>;

// A whole decimal number of at most nine digits, nothing else (no sign, no spaces).
std::optional<int> parseTileNumber(std::string_view text);

// The satellite service's query "x=&y=&z=", where y counts rows from the south edge.
TileParseResult parseSatelliteTileQuery(const StandinRequest &request);

// The terrain service's path tail "{z}/{x}/{y}.png", y from the north edge.
TileParseResult parseTerrainTilePath(std::string_view pathTail);

} // namespace qz
