#pragma once

#include "FlightDataConfig.h"

#include <filesystem>
#include <string>

namespace qz {

// The engine's default terrain key, so that an unconfigured engine and stand-in agree.
inline constexpr const char *DEFAULT_TERRAIN_KEY = "Tq7VbWn2KsPdXe4HuJ9c";

// The port a program's embedded stand-in asks for first: a steady port keeps tile URLs, and with
// them the program's cached tiles, the same from run to run.
inline constexpr int EMBEDDED_STANDIN_PORT = 8765;

struct StandinConfig {
    // Loopback only unless asked: the stand-in is for this machine.
    std::string bindAddress = "127.0.0.1";
    // 0 takes a free port.
    int port = 0;
    // When `port` is taken (another copy of the program, say), take a free one instead of failing.
    bool anyPortWhenTaken = false;
    // The folder scripts/fetch-data.sh fills (npm/ and deb/ below it).
    std::filesystem::path dataDirectory = defaultDataDirectory();
    // Finished tiles; empty turns the disk cache off.
    std::filesystem::path cacheDirectory = defaultCacheDirectory();
    std::string terrainKey = DEFAULT_TERRAIN_KEY;
    // MBTiles packages to serve the satellite and terrain tiles from; empty: tiles are made from
    // the data above.
    std::filesystem::path satelliteTilePackage;
    std::filesystem::path terrainTilePackage;
    // Requests served at once.
    int threadCount = 8;

    std::filesystem::path satelliteImagePath() const;
    std::filesystem::path elevationPath() const;
    // The seas' polygons as the build indexed them.
    std::filesystem::path coastlineIndexPath() const;

    // The flight-data service: its traffic source, faults and clock.
    FlightDataConfig flightData;
    std::filesystem::path airportsPath() const;
    std::filesystem::path airlinesPath() const;
    std::filesystem::path countriesPath() const;
    // "IATA,Zone" lines made from the airport list at build time.
    std::filesystem::path airportZonesPath() const;

    // $QZ_DATA_CACHE, else the installed copy in the program's bundle, else the build tree's data cache.
    static std::filesystem::path defaultDataDirectory();
    // The bundle folder an installed program keeps the data in, laid out as the data cache.
    static constexpr const char *INSTALLED_DATA_FOLDER = "standin-data";
    // $XDG_CACHE_HOME/quorza3d/standin, else ~/.cache/quorza3d/standin.
    static std::filesystem::path defaultCacheDirectory();
};

} // namespace qz
