/*
 * Answers satellite tile requests, either from a tile package or by rendering a JPEG from the
 * source imagery. The constructor gives imagery_ a loader that combines the image with coastlines
 * and elevation. respond turns away bad methods and queries first, then chooses between the two
 * sources.
 */
#include "SatelliteTileService.h"

#include "Platform/Image/ImageEncoder.h"
#include "Support/Log.h"

namespace qz {

// An empty cache directory is passed on as an empty path; appending the subfolder would make a
// relative path instead.
SatelliteTileService::SatelliteTileService(const StandinConfig &config)
    : TileService(config.cacheDirectory.empty() ? std::filesystem::path()
                                                : config.cacheDirectory / "satellite-v2",
                  "image/jpeg", "jpg", config.satelliteTilePackage, "satellite"),
      imagery_([config] {
          const std::filesystem::path path = config.satelliteImagePath();
          std::shared_ptr<const SatelliteImagery> imagery = SatelliteImagery::load(path);
          if (!imagery) {
              qzLog("standin: no satellite imagery at " + path.string() + " (run scripts/fetch-data.sh); " +
                    std::string(PATH) + " answers 503");
              return std::shared_ptr<const CoastalImagery>();
          }
          // Only the image is required: without a coastline index the loader logs the fact and
          // still builds the imagery.
          const std::filesystem::path coastPath = config.coastlineIndexPath();
          auto coastlines = CoastlineIndex::load(coastPath);
          if (!coastlines)
              qzLog("standin: no coastline index at " + coastPath.string() +
                    " (made by the build); satellite tiles have no sharp shores");
          return std::make_shared<const CoastalImagery>(std::move(imagery), std::move(coastlines),
                                                        ElevationGrid::load(config.elevationPath()));
      }) {}

StandinResponse SatelliteTileService::respond(const StandinRequest &request) {
    if (auto refusal = refuseMethod(request))
        return *refusal;
    TileParseResult parsed = parseSatelliteTileQuery(request);
    if (auto *error = std::get_if<StandinResponse>(&parsed))
        return std::move(*error);
    // std::get throws if the variant holds another type, so the error check has to come first.
    const TileAddress tile = std::get<TileAddress>(parsed);
    if (tilePackage())
        return servePackagedTile(tile);
    // The render callback holds tile by reference, so it must not be called after respond returns.
    return serveTile(
        tile, [this] { return hasImagery(); }, [&] { return renderTile(tile); },
        "satellite imagery is not available on this server");
}

std::vector<uint8_t> SatelliteTileService::renderTile(const TileAddress &tile) const {
    const CoastalImagery *imagery = imagery_.get();
    if (!imagery)
        return {};
    return ImageEncoder::encodeJPEG(imagery->renderTile(tile), JPEG_QUALITY);
}

} // namespace qz
