// The stand-in's request parsing: any bytes as a request target, then the tile parameters of both
// tile services. Whatever it accepts must be a tile of the pyramid.
#include "StandinRequest.h"
#include "TileAddress.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void checkTile(const qz::TileParseResult &result) {
    if (const auto *tile = std::get_if<qz::TileAddress>(&result)) {
        if (tile->z < 0 || tile->z > qz::MAX_TILE_ZOOM || tile->x < 0 || tile->y < 0 ||
            tile->x >= tile->tilesPerSide() || tile->y >= tile->tilesPerSide())
            std::abort();
    } else {
        const auto &refusal = std::get<qz::StandinResponse>(result);
        if (refusal.status != 400 || refusal.body.find('\n') != refusal.body.size() - 1)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view target(reinterpret_cast<const char *>(data), size);
    auto request = qz::StandinRequest::fromTarget("GET", target);
    if (!request)
        return 0;
    checkTile(qz::parseSatelliteTileQuery(*request));
    checkTile(qz::parseTerrainTilePath(request->path));
    (void)request->parameter("key");
    return 0;
}
