#include "Platform/TileEndpoints.h"

#include "EmbeddedStandin.h"
#include "Platform/Net/URLCache.h"
#include "Platform/UserDefaults.h"

namespace quorza {

TileEndpoints::TileEndpoints() = default;
TileEndpoints::TileEndpoints(TileEndpoints &&) noexcept = default;
TileEndpoints &TileEndpoints::operator=(TileEndpoints &&) noexcept = default;
TileEndpoints::~TileEndpoints() = default;

namespace {
std::string chosen(const std::optional<std::string> &commandLineValue, const qz::UserDefaults &defaults,
                   const char *key) {
    if (commandLineValue)
        return *commandLineValue;
    return defaults.stringForKey(key).value_or("");
}
} // namespace

TileEndpoints TileEndpoints::configure(const CommandLine &commandLine,
                                       std::shared_ptr<qz::UserDefaults> defaults, std::string &message) {
    TileEndpoints endpoints;
    qz::MapOptions &options = endpoints.mapOptions_;
    options.satelliteTileEndpoint = chosen(commandLine.tilesURL, *defaults, SATELLITE_ENDPOINT_KEY);
    options.terrainTileEndpoint = chosen(commandLine.terrainURL, *defaults, TERRAIN_ENDPOINT_KEY);
    options.terrainTileAPIKey = chosen(commandLine.terrainKey, *defaults, TERRAIN_API_KEY_KEY);
    options.cacheDirectory = qz::URLCache::userCacheDirectory() / APPLICATION_NAME;
    options.applicationName = APPLICATION_NAME;
    options.userDefaults = std::move(defaults);
    bool failed = false;
    endpoints.standin_ = qz::serveEmptyTileEndpoints(options, failed);
    if (failed)
        message = "the built-in tile service could not start: the globe has no imagery";
    return endpoints;
}

} // namespace quorza
