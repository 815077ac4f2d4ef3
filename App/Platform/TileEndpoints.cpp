/*
 * Settles where satellite and terrain tiles come from and returns the result as map options,
 * together with the built-in server if one was started. An empty endpoint string means unset
 * throughout. configure() picks each value, empties the unusable ones, lets a package that opens
 * displace its endpoint, and last hands the options to serveEmptyTileEndpoints(). Problems do not
 * stop it: they are gathered as clauses in the caller's message.
 */
#include "Platform/TileEndpoints.h"

#include "EmbeddedStandin.h"
#include "MBTilesFile.h"
#include "Platform/EndpointSetting.h"
#include "Platform/Net/URLCache.h"
#include "Platform/UserDefaults.h"
#include "Tiles/TileURLTemplate.h"

namespace quorza {

// These are defined here because the header only forward-declares StandinServer, and unique_ptr
// needs the complete type to destroy it.
TileEndpoints::TileEndpoints() = default;
TileEndpoints::TileEndpoints(TileEndpoints &&) noexcept = default;
TileEndpoints &TileEndpoints::operator=(TileEndpoints &&) noexcept = default;
TileEndpoints::~TileEndpoints() = default;

namespace {
constexpr const char *STANDIN_STANDS_IN = "the built-in tile service stands in";

// Base URLs as every endpoint takes them, or tile URL templates.
void dropUnlessTileSource(std::string &endpoint, const char *key, std::string &message) {
    if (!qz::TileURLTemplate::isTemplate(endpoint)) {
        dropUnlessWebAddress(endpoint, key, STANDIN_STANDS_IN, message);
        return;
    }
    std::string error;
    // Parsing serves only as a check: a good template stays in the endpoint as its original text.
    if (qz::TileURLTemplate::parse(endpoint, error))
        return;
    appendToMessage(message, std::string(key) + " '" + endpoint + "' is no tile URL template (" + error +
                                 "): " + STANDIN_STANDS_IN);
    endpoint.clear();
}

// A package that opens replaces the endpoint; one that does not is passed over with a clause.
void usePackageIfItOpens(std::filesystem::path &package, std::string &endpoint, const char *key,
                         std::string &message) {
    if (package.empty())
        return;
    std::string error;
    // Only the path is kept for the server. Clearing the endpoint is what makes the package win
    // over a service named for the same tiles.
    if (qz::MBTilesFile::open(package, error)) {
        endpoint.clear();
        return;
    }
    // The wording depends on what is left: with a usable endpoint the named service takes over,
    // with an empty one the built-in service does. The endpoints must therefore be checked before
    // the packages.
    appendToMessage(message, std::string(key) + " '" + package.string() + "': " + error + ": " +
                                 (endpoint.empty() ? STANDIN_STANDS_IN : "the tile service stands in"));
    package.clear();
}
} // namespace

TileEndpoints TileEndpoints::configure(const CommandLine &commandLine,
                                       std::shared_ptr<qz::UserDefaults> defaults, std::string &message) {
    TileEndpoints endpoints;
    qz::MapOptions &options = endpoints.mapOptions_;
    // The settings are dereferenced without a test, so defaults must not be null.
    options.satelliteTileEndpoint = chosenSetting(commandLine.tilesURL, *defaults, SATELLITE_ENDPOINT_KEY);
    options.terrainTileEndpoint = chosenSetting(commandLine.terrainURL, *defaults, TERRAIN_ENDPOINT_KEY);
    options.terrainTileAPIKey = chosenSetting(commandLine.terrainKey, *defaults, TERRAIN_API_KEY_KEY);
    dropUnlessTileSource(options.satelliteTileEndpoint, SATELLITE_ENDPOINT_KEY, message);
    dropUnlessTileSource(options.terrainTileEndpoint, TERRAIN_ENDPOINT_KEY, message);
    qz::TilePackages packages{chosenSetting(commandLine.tilesPackage, *defaults, SATELLITE_PACKAGE_KEY),
                              chosenSetting(commandLine.terrainPackage, *defaults, TERRAIN_PACKAGE_KEY)};
    usePackageIfItOpens(packages.satellite, options.satelliteTileEndpoint, SATELLITE_PACKAGE_KEY, message);
    usePackageIfItOpens(packages.terrain, options.terrainTileEndpoint, TERRAIN_PACKAGE_KEY, message);
    options.cacheDirectory = qz::URLCache::userCacheDirectory() / APPLICATION_NAME;
    options.applicationName = APPLICATION_NAME;
    // Moved only now, since the lookups above still read from it.
    options.userDefaults = std::move(defaults);
    bool failed = false;
    endpoints.standin_ = qz::serveEmptyTileEndpoints(options, failed, packages, commandLine.santa);
    // A null standin_ alone would not show a failure, as it is also null when no server was
    // needed.
    if (failed)
        appendToMessage(message, "the built-in tile service could not start: the globe has no imagery");
    return endpoints;
}

} // namespace quorza
