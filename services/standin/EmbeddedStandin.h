#pragma once

#include "MapOptions.h"
#include "StandinServer.h"

#include <memory>

namespace qz {

// The tile cache keeps an embedded stand-in's tiles under this name, whatever port it runs on.
inline constexpr const char *EMBEDDED_STANDIN_SOURCE_NAME = "standin:";

// Serves the tile endpoints that `options` leave empty from a stand-in started in this process:
// on EMBEDDED_STANDIN_PORT, or any free port when another program holds that one, accepting the
// options' terrain key (the default key when they name none). Returns the running stand-in, or
// null when none was needed or it could not start (`failed` tells which).
std::unique_ptr<StandinServer> serveEmptyTileEndpoints(MapOptions &options, bool &failed);

} // namespace qz
