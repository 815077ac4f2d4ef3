#pragma once

#include "ElevationGrid.h"
#include "StandinConfig.h"
#include "TileService.h"

#include <memory>
#include <string>

namespace qz {

// GET /tiles/terrain-rgb/{z}/{x}/{y}.png?key= : terrain-RGB PNG tiles, y counting rows from the
// north edge. A missing or wrong key is refused with 401.
class TerrainTileService : public TileService {
public:
    static constexpr std::string_view PATH_PREFIX = "/tiles/terrain-rgb/";

    // The elevation grid is loaded when the first tile is made; without it the service answers
    // 503. An empty key in the configuration accepts every request.
    explicit TerrainTileService(const StandinConfig &config);

    bool hasElevation() const { return grid_.get() != nullptr; }

    bool matches(std::string_view path) const override { return path.starts_with(PATH_PREFIX); }
    StandinResponse respond(const StandinRequest &request) override;

    // The encoded tile, bypassing the disk cache and the key; empty without elevation data.
    std::vector<uint8_t> renderTile(const TileAddress &tile) const;

private:
    std::string key_;
    LazySource<ElevationGrid> grid_;
};

} // namespace qz
