#include "EmbeddedStandin.h"

namespace qz {

std::unique_ptr<StandinServer> serveEmptyTileEndpoints(MapOptions &options, bool &failed) {
    failed = false;
    if (options.terrainTileAPIKey.empty())
        options.terrainTileAPIKey = DEFAULT_TERRAIN_KEY;
    if (!options.satelliteTileEndpoint.empty() && !options.terrainTileEndpoint.empty())
        return nullptr;

    StandinConfig config;
    config.port = EMBEDDED_STANDIN_PORT;
    config.anyPortWhenTaken = true;
    config.terrainKey = options.terrainTileAPIKey;
    auto standin = StandinServer::startEmbedded(config);
    if (!standin) {
        failed = true;
        return nullptr;
    }
    for (auto [endpoint, sourceName] :
         {std::pair(&options.satelliteTileEndpoint, &options.satelliteTileSourceName),
          std::pair(&options.terrainTileEndpoint, &options.terrainTileSourceName)}) {
        if (endpoint->empty()) {
            *endpoint = standin->url();
            *sourceName = EMBEDDED_STANDIN_SOURCE_NAME;
        }
    }
    return standin;
}

} // namespace qz
