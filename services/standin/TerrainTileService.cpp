/*
 * Answers terrain tile requests, either from a tile package or by rendering them from an elevation
 * grid. respond() checks the method, then the key, then the address, so a request without the
 * right key gets 401 even if its tile address is also wrong. Only then is a tile looked up or
 * made.
 */
#include "TerrainTileService.h"

#include "Platform/Image/ImageEncoder.h"
#include "Support/Log.h"

namespace qz {

TerrainTileService::TerrainTileService(const StandinConfig &config)
    : TileService(config.cacheDirectory.empty() ? std::filesystem::path()
                                                : config.cacheDirectory / "terrain-rgb-v1",
                  "image/png", "png", config.terrainTilePackage, "terrain"),
      key_(config.terrainKey), grid_([path = config.elevationPath()] {
          // The loader holds its own copy of the path, since it may run after the constructor's
          // config reference has gone.
          std::shared_ptr<const ElevationGrid> grid = ElevationGrid::load(path);
          if (!grid)
              qzLog("standin: no elevation grid at " + path.string() + " (run scripts/fetch-data.sh); " +
                    std::string(PATH_PREFIX) + " answers 503");
          return grid;
      }) {}

StandinResponse TerrainTileService::respond(const StandinRequest &request) {
    if (auto refusal = refuseMethod(request))
        return *refusal;
    if (!key_.empty()) {
        auto key = request.parameter("key");
        if (!key)
            return StandinResponse::text(401, "missing key");
        // parameter() returns only the first value, so the count is needed to refuse a key given
        // twice.
        if (*key != key_ || request.parameterCount("key") != 1)
            return StandinResponse::text(401, "invalid key");
    }
    // Relies on matches() having accepted the path; substr() throws if the path is shorter than
    // the prefix.
    TileParseResult parsed = parseTerrainTilePath(std::string_view(request.path).substr(PATH_PREFIX.size()));
    if (auto *error = std::get_if<StandinResponse>(&parsed))
        return std::move(*error);
    const TileAddress tile = std::get<TileAddress>(parsed);
    // With a package the elevation grid is not consulted.
    if (tilePackage())
        return servePackagedTile(tile);
    return serveTile(
        tile, [this] { return hasElevation(); }, [&] { return renderTile(tile); },
        "elevation data is not available on this server");
}

std::vector<uint8_t> TerrainTileService::renderTile(const TileAddress &tile) const {
    const ElevationGrid *grid = grid_.get();
    if (!grid)
        return {};
    return ImageEncoder::encodeFastPNG(grid->renderTerrainTile(tile));
}

} // namespace qz
