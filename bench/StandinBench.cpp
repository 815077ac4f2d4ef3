#include "SatelliteTileService.h"
#include "StandinConfig.h"
#include "TerrainTileService.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>

namespace qz {
namespace {

StandinConfig uncachedConfig() {
    StandinConfig config;
    config.cacheDirectory.clear();
    return config;
}

// The tile over central Europe (48 N, 8 E) at level z, y from the north.
TileAddress tileOverEurope(int z) {
    double n = std::ldexp(1.0, z), phi = 48.0 * std::numbers::pi / 180.0;
    return {z, int((8.0 + 180.0) / 360.0 * n),
            int((1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0 * n)};
}

// A tile made from the source and encoded, as for a request that misses the disk cache; the
// neighbouring tiles take turns so no level of the machine's caches holds the answer.
template <typename Service>
void renderTiles(benchmark::State &state, const Service &service, bool hasData) {
    if (!hasData) {
        state.SkipWithError("no data: run scripts/fetch-data.sh");
        return;
    }
    TileAddress tile = tileOverEurope(int(state.range(0)));
    std::size_t bytes = 0;
    int i = 0;
    for (auto _ : state) {
        TileAddress neighbour = tile;
        neighbour.x = (tile.x + i++ % 4) % tile.tilesPerSide();
        bytes += service.renderTile(neighbour).size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes/tile"] = double(bytes) / double(state.iterations());
}

void BM_SatelliteTile(benchmark::State &state) {
    static const SatelliteTileService service(uncachedConfig());
    renderTiles(state, service, service.hasImagery());
}
BENCHMARK(BM_SatelliteTile)->Arg(3)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_TerrainTile(benchmark::State &state) {
    static const TerrainTileService service(uncachedConfig());
    renderTiles(state, service, service.hasElevation());
}
BENCHMARK(BM_TerrainTile)->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qz
