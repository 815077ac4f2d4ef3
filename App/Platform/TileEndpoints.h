#pragma once

#include "MapOptions.h"
#include "Platform/CommandLine.h"

#include <memory>
#include <string>

namespace qz {
class StandinServer;
class UserDefaults;
} // namespace qz

namespace quorza {

// Where the globe's imagery comes from this run: the tile services named on the command line or
// in the settings, and for any that is named nowhere, a stand-in service started inside this
// process on a loopback port, so that the program works on one machine with no internet. The
// result is the engine's map options.
class TileEndpoints {
public:
    // The program's name: its settings and cache folders and its requests carry it.
    static constexpr const char *APPLICATION_NAME = "quorza3d";
    // Settings naming the tile services: base URLs (scheme, host and port) and the terrain key.
    static constexpr const char *SATELLITE_ENDPOINT_KEY = "satelliteTileEndpoint";
    static constexpr const char *TERRAIN_ENDPOINT_KEY = "terrainTileEndpoint";
    static constexpr const char *TERRAIN_API_KEY_KEY = "terrainTileAPIKey";
    // Settings naming MBTiles packages that the built-in stand-in serves the tiles from; a package
    // that opens takes the place of the service named for those tiles.
    static constexpr const char *SATELLITE_PACKAGE_KEY = "satelliteTileMBTiles";
    static constexpr const char *TERRAIN_PACKAGE_KEY = "terrainTileMBTiles";
    // Command-line values win over the settings and are never written. Values that are no web
    // address or tile URL template, and packages that do not open, count as unset. `message` gets one line
    // naming such values, or saying that the stand-in was needed but could not start.
    static TileEndpoints configure(const CommandLine &commandLine, std::shared_ptr<qz::UserDefaults> defaults,
                                   std::string &message);

    TileEndpoints(TileEndpoints &&) noexcept;
    TileEndpoints &operator=(TileEndpoints &&) noexcept;
    ~TileEndpoints();

    const qz::MapOptions &mapOptions() const { return mapOptions_; }
    // Null when every endpoint was configured or the stand-in did not start.
    const qz::StandinServer *standin() const { return standin_.get(); }

private:
    TileEndpoints();

    qz::MapOptions mapOptions_;
    std::unique_ptr<qz::StandinServer> standin_;
};

} // namespace quorza
