#include "Platform/TileEndpoints.h"

#include "Platform/UserDefaults.h"
#include "StandinServer.h"
#include "Tiles/MapTileCoord.h"

namespace quorza {

TileEndpoints::TileEndpoints() = default;
TileEndpoints::TileEndpoints(TileEndpoints &&) noexcept = default;
TileEndpoints &TileEndpoints::operator=(TileEndpoints &&) noexcept = default;
TileEndpoints::~TileEndpoints() = default;

TileEndpoints TileEndpoints::configure(const CommandLine &commandLine, qz::UserDefaults &defaults,
                                       std::string &message) {
    using qz::MapTileCoord;
    if (commandLine.tilesURL)
        defaults.setVolatileValue(*commandLine.tilesURL, MapTileCoord::SATELLITE_ENDPOINT_KEY);
    if (commandLine.terrainURL)
        defaults.setVolatileValue(*commandLine.terrainURL, MapTileCoord::TERRAIN_ENDPOINT_KEY);
    if (commandLine.terrainKey)
        defaults.setVolatileValue(*commandLine.terrainKey, MapTileCoord::TERRAIN_API_KEY_KEY);

    TileEndpoints endpoints;
    const bool hasSatellite = defaults.objectForKey(MapTileCoord::SATELLITE_ENDPOINT_KEY).has_value();
    const bool hasTerrain = defaults.objectForKey(MapTileCoord::TERRAIN_ENDPOINT_KEY).has_value();
    if (hasSatellite && hasTerrain)
        return endpoints;

    qz::StandinConfig config;
    // The stand-in must accept the key the engine will send.
    config.terrainKey =
        defaults.stringForKey(MapTileCoord::TERRAIN_API_KEY_KEY).value_or(qz::DEFAULT_TERRAIN_KEY);
    endpoints.standin_ = qz::StandinServer::startEmbedded(config);
    if (!endpoints.standin_) {
        message = "the built-in tile service could not start: the globe has no imagery";
        return endpoints;
    }
    const std::string url = endpoints.standin_->url();
    if (!hasSatellite)
        defaults.setVolatileValue(url, MapTileCoord::SATELLITE_ENDPOINT_KEY);
    if (!hasTerrain)
        defaults.setVolatileValue(url, MapTileCoord::TERRAIN_ENDPOINT_KEY);
    return endpoints;
}

} // namespace quorza
