#include "TerrainTileService.h"

#include "Platform/Image/ImageEncoder.h"
#include "Support/Log.h"

namespace qz {

TerrainTileService::TerrainTileService(const StandinConfig &config)
    : TileService(config.cacheDirectory.empty() ? std::filesystem::path()
                                                : config.cacheDirectory / "terrain-rgb-v1",
                  "image/png", "png"),
      key_(config.terrainKey), grid_(ElevationGrid::load(config.elevationPath())) {
    if (!grid_)
        qzLog("standin: no elevation grid at " + config.elevationPath().string() +
              " (run scripts/fetch-data.sh); " + std::string(PATH_PREFIX) + " answers 503");
}

StandinResponse TerrainTileService::respond(const StandinRequest &request) {
    if (auto refusal = refuseMethod(request))
        return *refusal;
    if (!key_.empty()) {
        auto key = request.parameter("key");
        if (!key)
            return StandinResponse::text(401, "missing key");
        if (*key != key_ || request.parameterCount("key") != 1)
            return StandinResponse::text(401, "invalid key");
    }
    TileParseResult parsed = parseTerrainTilePath(std::string_view(request.path).substr(PATH_PREFIX.size()));
    if (auto *error = std::get_if<StandinResponse>(&parsed))
        return std::move(*error);
    if (!grid_)
        return StandinResponse::text(503, "elevation data is not available on this server");
    const TileAddress tile = std::get<TileAddress>(parsed);
    return serveTile(tile, [&] { return renderTile(tile); });
}

std::vector<uint8_t> TerrainTileService::renderTile(const TileAddress &tile) const {
    if (!grid_)
        return {};
    return ImageEncoder::encodeFastPNG(grid_->renderTerrainTile(tile));
}

} // namespace qz
