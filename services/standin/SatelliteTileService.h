#pragma once

#include "CoastalImagery.h"
#include "StandinConfig.h"
#include "TileService.h"

#include <memory>

namespace qz {

// GET /satTile.jpg?x=&y=&z= : JPEG satellite tiles, y counting rows from the south edge.
class SatelliteTileService : public TileService {
public:
    static constexpr std::string_view PATH = "/satTile.jpg";
    static constexpr int JPEG_QUALITY = 85;

    // The imagery is loaded when the first tile is made; without it the service answers 503.
    // Without the coastline index the tiles have no sharp shores.
    explicit SatelliteTileService(const StandinConfig &config);

    bool hasImagery() const { return imagery_.get() != nullptr; }

    bool matches(std::string_view path) const override { return path == PATH; }
    StandinResponse respond(const StandinRequest &request) override;

    // The encoded tile, bypassing the disk cache; empty without imagery.
    std::vector<uint8_t> renderTile(const TileAddress &tile) const;

private:
    LazySource<CoastalImagery> imagery_;
};

} // namespace qz
