#pragma once

#include "Math/LatLon.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace qz {

class UserDefaults;

// Everything a map takes from its host when it is created: where its imagery comes from, where it
// keeps what it fetched, and the settings store it shares with the host. The engine reads no
// configuration of its own; a map made with the defaults fetches nothing and keeps nothing on disk.
struct MapOptions {
    // Base URLs (scheme, host and port) of the satellite and terrain tile services, or tile URL
    // templates ("https://host/{z}/{x}/{y}.png", see TileURLTemplate); empty for none.
    std::string satelliteTileEndpoint;
    std::string terrainTileEndpoint;
    std::string terrainTileAPIKey;

    // Names the tile cache keys its entries by instead of the endpoints, so that a service that
    // moves (a stand-in on another port) keeps its cached tiles; empty: the endpoint itself.
    std::string satelliteTileSourceName;
    std::string terrainTileSourceName;

    // The folder of the on-disk tile cache; empty: tiles are cached in memory only.
    std::filesystem::path cacheDirectory;
    // The host program's name; tile requests carry it in their User-Agent.
    std::string applicationName;

    // The host's settings store; the engine reads "kHasBeenBlockedFromRemoteTileFetches" from it.
    // None: fetching is never blocked.
    std::shared_ptr<UserDefaults> userDefaults;

    // Where the user is: a fixed position, or the fixes of an NMEA log replayed one every
    // `locationReplayInterval` seconds (0: only when the host steps the replay). Neither: location
    // services are off.
    std::optional<LatLon> fixedLocation;
    std::filesystem::path locationReplayLog;
    double locationReplayInterval = 1;

    // The camera augmented reality tracks the table with: "simulated" (a virtual camera over a
    // virtual table), or a video device such as "/dev/video0".
    std::string arCamera = "simulated";
};

} // namespace qz
