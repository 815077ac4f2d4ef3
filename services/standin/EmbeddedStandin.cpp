/*
 * Points each tile endpoint that the options leave empty at one server started in this process.
 * Each endpoint filled in also gets a source name for the tile cache, drawn from the package its
 * service reports, or the fixed name when there is none. An endpoint that is already set keeps
 * both its URL and its source name.
 */
#include "EmbeddedStandin.h"

#include "SatelliteTileService.h"
#include "TerrainTileService.h"

namespace qz {

namespace {

// Tiles of a package are cached under its path and its time of change: another package, or the
// same one rewritten, is another source.
std::string packageSourceName(const std::filesystem::path &package) {
    std::error_code error;
    // The error code overload does not throw: for a missing file it yields the minimum time, so a
    // name still comes out.
    const auto changed = std::filesystem::last_write_time(package, error);
    return "mbtiles:" + std::filesystem::absolute(package, error).string() + "@" +
           std::to_string(changed.time_since_epoch().count()) + ":";
}

} // namespace

std::unique_ptr<StandinServer> serveEmptyTileEndpoints(MapOptions &options, bool &failed,
                                                       const TilePackages &packages, SantaMode santa) {
    failed = false;
    // Comes before the early return, so the default key also applies when both endpoints are
    // external.
    if (options.terrainTileAPIKey.empty())
        options.terrainTileAPIKey = DEFAULT_TERRAIN_KEY;
    if (!options.satelliteTileEndpoint.empty() && !options.terrainTileEndpoint.empty())
        return nullptr;

    StandinConfig config;
    config.port = EMBEDDED_STANDIN_PORT;
    config.anyPortWhenTaken = true;
    config.terrainKey = options.terrainTileAPIKey;
    config.satelliteTilePackage = packages.satellite;
    config.terrainTilePackage = packages.terrain;
    config.flightData.santa.mode = santa;
    auto standin = StandinServer::startEmbedded(config);
    // Both endpoints are still untouched here, so a failed start leaves them empty.
    if (!standin) {
        failed = true;
        return nullptr;
    }
    for (auto [endpoint, sourceName, package] :
         {std::tuple(&options.satelliteTileEndpoint, &options.satelliteTileSourceName,
                     standin->service<SatelliteTileService>()->tilePackage()),
          std::tuple(&options.terrainTileEndpoint, &options.terrainTileSourceName,
                     standin->service<TerrainTileService>()->tilePackage())}) {
        if (endpoint->empty()) {
            *endpoint = standin->url();
            *sourceName = package ? packageSourceName(package->path()) : EMBEDDED_STANDIN_SOURCE_NAME;
        }
    }
    return standin;
}

} // namespace qz
