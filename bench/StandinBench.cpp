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

// The tile at level z over a point, y from the north.
TileAddress tileAt(double latitude, double longitude, int z) {
    double n = std::ldexp(1.0, z), phi = latitude * std::numbers::pi / 180.0;
    return {z, int((longitude + 180.0) / 360.0 * n),
            int((1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0 * n)};
}

// A tile made from the source and encoded, as for a request that misses the disk cache; the
// neighbouring tiles take turns so no level of the machine's caches holds the answer.
template <typename Service>
void renderTiles(benchmark::State &state, const Service &service, bool hasData, double latitude = 48.0,
                 double longitude = 8.0) {
    if (!hasData) {
        state.SkipWithError("no data: run scripts/fetch-data.sh");
        return;
    }
    TileAddress tile = tileAt(latitude, longitude, int(state.range(0)));
    // The sources are read, and prepared, with the first tile: not part of a tile's cost.
    service.renderTile(tile);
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

// Over the fjords of western Norway (61.1 N, 5.6 E), the most intricate shores there are.
void BM_SatelliteTileOverFjords(benchmark::State &state) {
    static const SatelliteTileService service(uncachedConfig());
    renderTiles(state, service, service.hasImagery(), 61.1, 5.6);
}
BENCHMARK(BM_SatelliteTileOverFjords)->Arg(5)->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond);

// Preparing the shores' land and water images once the sources are read, with the first tile that
// needs them.
void BM_CoastalImageryPreparation(benchmark::State &state) {
    const StandinConfig config;
    auto plain = SatelliteImagery::load(config.satelliteImagePath());
    auto coastlines = CoastlineIndex::load(config.coastlineIndexPath());
    auto elevation = ElevationGrid::load(config.elevationPath());
    if (!plain || !coastlines || !elevation) {
        state.SkipWithError("no data: run scripts/fetch-data.sh and build");
        return;
    }
    for (auto _ : state) {
        const CoastalImagery imagery(plain, coastlines, elevation);
        benchmark::DoNotOptimize(imagery.renderTile(tileAt(48.0, 8.0, CoastalImagery::FIRST_ZOOM)));
    }
}
BENCHMARK(BM_CoastalImageryPreparation)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_TerrainTile(benchmark::State &state) {
    static const TerrainTileService service(uncachedConfig());
    renderTiles(state, service, service.hasElevation());
}
BENCHMARK(BM_TerrainTile)->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qz
