#pragma once

#include "MapOptions.h"
#include "StandinServer.h"

#include <memory>

namespace qz {

// The tile cache keeps an embedded stand-in's tiles under this name, whatever port it runs on; it
// changes when the stand-in's tiles do, so that no older tiles are drawn.
inline constexpr const char *EMBEDDED_STANDIN_SOURCE_NAME = "standin-v2:";

// MBTiles packages an embedded stand-in serves instead of its own tiles; empty for none.
struct TilePackages {
    std::filesystem::path satellite;
    std::filesystem::path terrain;
};

// Serves the tile endpoints that `options` leave empty from a stand-in started in this process:
// on EMBEDDED_STANDIN_PORT, or any free port when another program holds that one, accepting the
// options' terrain key (the default key when they name none), from `packages` where they name
// one, with Santa's sleigh as `santa` says. Returns the running stand-in, or null when none was
// needed or it could not start (`failed` tells which).
std::unique_ptr<StandinServer> serveEmptyTileEndpoints(MapOptions &options, bool &failed,
                                                       const TilePackages &packages = {},
                                                       SantaMode santa = SantaMode::automatic);

} // namespace qz
