#include "SatelliteTileService.h"

#include "Platform/Image/ImageEncoder.h"
#include "Support/Log.h"

namespace qz {

SatelliteTileService::SatelliteTileService(const StandinConfig &config)
    : TileService(config.cacheDirectory.empty() ? std::filesystem::path()
                                                : config.cacheDirectory / "satellite-v1",
                  "image/jpeg", "jpg"),
      imagery_(SatelliteImagery::load(config.satelliteImagePath())) {
    if (!imagery_)
        qzLog("standin: no satellite imagery at " + config.satelliteImagePath().string() +
              " (run scripts/fetch-data.sh); " + std::string(PATH) + " answers 503");
}

StandinResponse SatelliteTileService::respond(const StandinRequest &request) {
    if (auto refusal = refuseMethod(request))
        return *refusal;
    TileParseResult parsed = parseSatelliteTileQuery(request);
    if (auto *error = std::get_if<StandinResponse>(&parsed))
        return std::move(*error);
    if (!imagery_)
        return StandinResponse::text(503, "satellite imagery is not available on this server");
    const TileAddress tile = std::get<TileAddress>(parsed);
    return serveTile(tile, [&] { return renderTile(tile); });
}

std::vector<uint8_t> SatelliteTileService::renderTile(const TileAddress &tile) const {
    if (!imagery_)
        return {};
    return ImageEncoder::encodeJPEG(imagery_->renderTile(tile), JPEG_QUALITY);
}

} // namespace qz
