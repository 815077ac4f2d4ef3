/*
 * Parses tile addresses from both services' request forms and converts tile coordinates to
 * degrees. Both parsers read digits through parseTileNumber() and check ranges in checkedTile(),
 * and both yield a TileAddress with y counted from the north or a 400 answer naming the fault.
 */
#include "TileAddress.h"

#include <cmath>
#include <numbers>
#include <string>

namespace qz {
namespace {

StandinResponse badRequest(std::string_view line) {
    return StandinResponse::text(400, line);
}

// Checks z first, then that x and y lie on that level.
TileParseResult checkedTile(int z, int x, int y) {
    // Must come before tilesPerSide(), which shifts by z: a parsed z can be as large as 999999999.
    // No test for negatives is needed, as parseTileNumber() accepts no sign.
    if (z > MAX_TILE_ZOOM)
        return badRequest("z must be from 0 to " + std::to_string(MAX_TILE_ZOOM));
    TileAddress tile{z, x, y};
    // At z=3 a side has 8 tiles, so 0 to 7 are accepted.
    if (x >= tile.tilesPerSide() || y >= tile.tilesPerSide())
        return badRequest("x and y must be below " + std::to_string(tile.tilesPerSide()) +
                          " at z=" + std::to_string(z));
    return tile;
}

} // namespace

double TileAddress::longitudeAt(double tileX, int z) {
    // At z=2, tileX 3 gives 3 / 4 * 360 - 180 = 90 degrees east.
    return tileX / double(1 << z) * 360.0 - 180.0;
}

double TileAddress::latitudeAt(double tileY, int z) {
    // Runs from pi at the north edge to -pi at the south; the inverse Mercator below turns these
    // into about 85.05 and -85.05 degrees, and the middle row line into 0.
    double mercatorY = std::numbers::pi * (1.0 - 2.0 * tileY / double(1 << z));
    return std::atan(std::sinh(mercatorY)) * 180.0 / std::numbers::pi;
}

std::optional<int> parseTileNumber(std::string_view text) {
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow. Leading zeros count towards the nine.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

TileParseResult parseSatelliteTileQuery(const StandinRequest &request) {
    int numbers[3] = {};
    const char *names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        std::string name = names[i];
        std::size_t count = request.parameterCount(name);
        if (count == 0)
            return badRequest("missing parameter " + name);
        if (count > 1)
            return badRequest("parameter " + name + " is given more than once");
        auto number = parseTileNumber(*request.parameter(name));
        if (!number)
            return badRequest(name + " is not a whole number from 0 to 999999999");
        numbers[i] = *number;
    }
    auto [x, southRow, z] = numbers;
    TileParseResult checked = checkedTile(z, x, southRow);
    // Flips the row only after the range check, so the result stays on the level: at z=2, south
    // row 0 becomes 4 - 1 - 0 = 3.
    if (auto *tile = std::get_if<TileAddress>(&checked))
        tile->y = tile->tilesPerSide() - 1 - southRow;
    return checked;
}

TileParseResult parseTerrainTilePath(std::string_view pathTail) {
    constexpr std::string_view extension = ".png";
    if (!pathTail.ends_with(extension))
        return badRequest("terrain tiles are addressed as {z}/{x}/{y}.png");
    pathTail.remove_suffix(extension.size());

    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        std::size_t slash = pathTail.find('/');
        // The first two numbers must be followed by a slash and the last must not: "3/4" fails at
        // the second number, "3/4/5/6" at the third.
        if ((i < 2) != (slash != std::string_view::npos))
            return badRequest("terrain tiles are addressed as {z}/{x}/{y}.png");
        // For the last number slash is npos, so substr() takes all that is left.
        auto number = parseTileNumber(pathTail.substr(0, slash));
        if (!number)
            return badRequest("z, x and y must be whole numbers from 0 to 999999999");
        numbers[i] = *number;
        pathTail = i < 2 ? pathTail.substr(slash + 1) : std::string_view();
    }
    return checkedTile(numbers[0], numbers[1], numbers[2]);
}

} // namespace qz
