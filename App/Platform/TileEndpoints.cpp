#include "Platform/TileEndpoints.h"

#include "EmbeddedStandin.h"
#include "Platform/EndpointSetting.h"
#include "Platform/Net/URLCache.h"
#include "Platform/UserDefaults.h"

namespace quorza {

TileEndpoints::TileEndpoints() = default;
TileEndpoints::TileEndpoints(TileEndpoints &&) noexcept = default;
TileEndpoints &TileEndpoints::operator=(TileEndpoints &&) noexcept = default;
TileEndpoints::~TileEndpoints() = default;

namespace {
constexpr const char *STANDIN_STANDS_IN = "the built-in tile service stands in";
} // namespace

TileEndpoints TileEndpoints::configure(const CommandLine &commandLine,
                                       std::shared_ptr<qz::UserDefaults> defaults, std::string &message) {
    TileEndpoints endpoints;
    qz::MapOptions &options = endpoints.mapOptions_;
    options.satelliteTileEndpoint = chosenSetting(commandLine.tilesURL, *defaults, SATELLITE_ENDPOINT_KEY);
    options.terrainTileEndpoint = chosenSetting(commandLine.terrainURL, *defaults, TERRAIN_ENDPOINT_KEY);
    options.terrainTileAPIKey = chosenSetting(commandLine.terrainKey, *defaults, TERRAIN_API_KEY_KEY);
    dropUnlessWebAddress(options.satelliteTileEndpoint, SATELLITE_ENDPOINT_KEY, STANDIN_STANDS_IN, message);
    dropUnlessWebAddress(options.terrainTileEndpoint, TERRAIN_ENDPOINT_KEY, STANDIN_STANDS_IN, message);
    options.cacheDirectory = qz::URLCache::userCacheDirectory() / APPLICATION_NAME;
    options.applicationName = APPLICATION_NAME;
    options.userDefaults = std::move(defaults);
    bool failed = false;
    endpoints.standin_ = qz::serveEmptyTileEndpoints(options, failed);
    if (failed)
        appendToMessage(message, "the built-in tile service could not start: the globe has no imagery");
    return endpoints;
}

} // namespace quorza
