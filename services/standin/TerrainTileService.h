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

    // Loads the elevation grid now; without it the service answers 503. An empty key in the
    // configuration accepts every request.
    explicit TerrainTileService(const StandinConfig &config);

    bool hasElevation() const { return grid_ != nullptr; }

    bool matches(std::string_view path) const override { return path.starts_with(PATH_PREFIX); }
    StandinResponse respond(const StandinRequest &request) override;

    // The encoded tile, bypassing the disk cache and the key; empty without elevation data.
    std::vector<uint8_t> renderTile(const TileAddress &tile) const;

private:
    std::string key_;
    std::shared_ptr<const ElevationGrid> grid_;
};

} // namespace qz
