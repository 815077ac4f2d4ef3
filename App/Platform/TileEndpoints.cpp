#include "Platform/TileEndpoints.h"

#include "EmbeddedStandin.h"
#include "Platform/Net/URL.h"
#include "Platform/Net/URLCache.h"
#include "Platform/UserDefaults.h"

namespace quorza {

TileEndpoints::TileEndpoints() = default;
TileEndpoints::TileEndpoints(TileEndpoints &&) noexcept = default;
TileEndpoints &TileEndpoints::operator=(TileEndpoints &&) noexcept = default;
TileEndpoints::~TileEndpoints() = default;

namespace {
// The command line's value, else the settings' if it is text; empty when neither names one.
std::string chosen(const std::optional<std::string> &commandLineValue, const qz::UserDefaults &defaults,
                   const char *key) {
    if (commandLineValue)
        return *commandLineValue;
    const auto value = defaults.objectForKey(key);
    const std::string *text = value ? std::get_if<std::string>(&*value) : nullptr;
    return text ? *text : std::string();
}

// A tile service that is no web address is left out (and said so), so that the stand-in serves
// the globe instead of nothing.
void dropUnlessWebAddress(std::string &endpoint, const char *key, std::string &message) {
    if (endpoint.empty())
        return;
    const auto url = qz::URL::fromString(endpoint);
    if (url && (url->scheme() == "http" || url->scheme() == "https"))
        return;
    message += std::string(message.empty() ? "" : "; ") + key + " '" + endpoint +
               "' is not an http or https address: the built-in tile service stands in";
    endpoint.clear();
}
} // namespace

TileEndpoints TileEndpoints::configure(const CommandLine &commandLine,
                                       std::shared_ptr<qz::UserDefaults> defaults, std::string &message) {
    TileEndpoints endpoints;
    qz::MapOptions &options = endpoints.mapOptions_;
    options.satelliteTileEndpoint = chosen(commandLine.tilesURL, *defaults, SATELLITE_ENDPOINT_KEY);
    options.terrainTileEndpoint = chosen(commandLine.terrainURL, *defaults, TERRAIN_ENDPOINT_KEY);
    options.terrainTileAPIKey = chosen(commandLine.terrainKey, *defaults, TERRAIN_API_KEY_KEY);
    dropUnlessWebAddress(options.satelliteTileEndpoint, SATELLITE_ENDPOINT_KEY, message);
    dropUnlessWebAddress(options.terrainTileEndpoint, TERRAIN_ENDPOINT_KEY, message);
    options.cacheDirectory = qz::URLCache::userCacheDirectory() / APPLICATION_NAME;
    options.applicationName = APPLICATION_NAME;
    options.userDefaults = std::move(defaults);
    bool failed = false;
    endpoints.standin_ = qz::serveEmptyTileEndpoints(options, failed);
    if (failed)
        message += std::string(message.empty() ? "" : "; ") +
                   "the built-in tile service could not start: the globe has no imagery";
    return endpoints;
}

} // namespace quorza
