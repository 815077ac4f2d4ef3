/*
 * Times four parts of drawing the map: encoding a frame, finishing a whole one, walking the tile
 * tree and decoding JPEG bytes into a texture. Each benchmark creates its own MapSnapshotter and
 * borrows the Map and renderer from it, so the snapshotter has to stay alive as long as those
 * references are used. Scenes are prepared before the timing loop, and a failed setup step reports
 * through SkipWithError and returns before the loop is reached.
 */
#include "Map.h"
#include "MapRenderer.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/GPU/GPUCommandBuffer.h"
#include "Platform/GPU/GPUCommandQueue.h"
#include "Platform/GPU/GPUDrawable.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/GPU/GPUView.h"
#include "Platform/Image/ImageDecoder.h"
#include "Platform/MapSnapshotter.h"
#include "Platform/UserDefaults.h"
#include "Renderer/Entities/Atmosphere.h"
#include "Renderer/Entities/Skybox.h"
#include "Renderer/Texture.h"
#include "SatelliteTileService.h"
#include "StandinServer.h"
#include "Tiles/MapTile.h"
#include "Tiles/MapTileCoord.h"
#include "Tiles/MapTileMesh.h"
#include "Tiles/MapTileQuadtree.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <vector>

namespace qz {
namespace {

// Every tile shows the placeholder at once: no request leaves the benchmark.
MapOptions blockedFetchOptions() {
    MapOptions options;
    options.userDefaults =
        std::make_shared<UserDefaults>(std::filesystem::temp_directory_path() / "qz-bench-settings.json");
    options.userDefaults->setVolatileValue(true, "kHasBeenBlockedFromRemoteTileFetches");
    return options;
}

// CPU cost of encoding one frame: the sky, 200 textured tile meshes and the atmosphere, through the
// real GL encoder (the GPU's own work is waited for outside the timing).
void BM_EncodeFrame200Tiles(benchmark::State &state) {
    std::string error;
    auto snapshotter = MapSnapshotter::create(1280, 800, error);
    if (!snapshotter) {
        state.SkipWithError(error.c_str());
        return;
    }
    Map &map = snapshotter->map();
    // The only update of this benchmark: the loop never moves the camera or the tiles on, so every
    // iteration encodes the same scene.
    map.update(1.0 / 30);
    MapRenderer &renderer = *map.renderer();
    std::vector<std::shared_ptr<MapTile>> tiles;
    // Zoom level 5 is 2^5 = 32 tiles wide, so i fills whole rows and each coordinate is distinct
    // and in range: i = 199 gives x = 199 % 32 = 7 and y = 199 / 32 = 6.
    for (int i = 0; i < 200; ++i) {
        auto tile = map.tileQuadtree()->tile(MapTileCoord(i % 32, i / 32, 5), true);
        // One shared texture for all the meshes, so the draws do not depend on imagery having
        // arrived.
        tile->mapTileMesh()->setSharedTexture(map.noTileTexture());
        tiles.push_back(tile);
    }
    for (auto _ : state) {
        auto commandBuffer = renderer.commandQueue()->commandBuffer();
        auto encoder = commandBuffer->renderCommandEncoder(*map.view()->currentRenderPassDescriptor());
        renderer.updateDynamicBuffers();
        map.skybox()->render(*encoder);
        // Bound once for all 200 draws, and after the sky, so that whatever state the sky left
        // bound is not used for the tiles.
        encoder->setRenderPipelineState(renderer.mapTilePipelineState());
        encoder->setDepthStencilState(renderer.defaultDepthState());
        for (const auto &tile : tiles)
            tile->mapTileMesh()->render(*encoder);
        map.atmosphere()->render(*encoder);
        encoder->endEncoding();
        commandBuffer->commit();
        // The commit still counts as encoding cost; only the wait is left out. Waiting in every
        // iteration keeps submitted frames from piling up and slowing later ones.
        state.PauseTiming();
        commandBuffer->waitUntilCompleted();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EncodeFrame200Tiles)->Unit(benchmark::kMicrosecond);

// A whole frame of the default globe view at 1024x768 with its imagery loaded from an embedded
// stand-in: encoding plus the wait for the GPU (on a software rasteriser the GPU's work dominates).
void BM_FullFrameDefaultGlobe(benchmark::State &state) {
    // Declared before the snapshotter and so destroyed after it: the server handle outlives the
    // map that requests tiles from its address.
    auto standin = StandinServer::startEmbedded(StandinConfig{});
    if (!standin) {
        state.SkipWithError("the stand-in tile service did not start");
        return;
    }
    MapOptions options;
    options.satelliteTileEndpoint = standin->url();
    options.terrainTileEndpoint = standin->url();
    std::string error;
    auto snapshotter = MapSnapshotter::create(1024, 768, error, options);
    if (!snapshotter) {
        state.SkipWithError(error.c_str());
        return;
    }
    snapshotter->setCamera(MapSnapshotter::Camera{});
    // Called for its effect on the scene; the picture is dropped. Loading is over with before the
    // timing starts.
    snapshotter->snapshotWhenTilesSettle(3, 30);
    Map &map = snapshotter->map();
    MapRenderer &renderer = *map.renderer();
    for (auto _ : state) {
        map.update(1.0 / 30);
        renderer.render();
        // The count is read again after each call, so an iteration ends only when no command
        // buffer is in flight and none of its GPU time is charged to the next.
        while (renderer.commandQueue()->commandBuffersInFlight() > 0)
            renderer.commandQueue()->processCompletedCommandBuffers(true);
    }
    state.counters["tiles"] = static_cast<double>(map.tileQuadtree()->tileRenderList().size());
}
BENCHMARK(BM_FullFrameDefaultGlobe)->Unit(benchmark::kMillisecond);

// The per-frame tile traversal over a settled scene, at five camera heights (world units).
void BM_QuadtreeTraversal(benchmark::State &state) {
    std::string error;
    auto snapshotter = MapSnapshotter::create(1280, 800, error, blockedFetchOptions());
    if (!snapshotter) {
        state.SkipWithError(error.c_str());
        return;
    }
    Map &map = snapshotter->map();
    // state.range(0) is the Arg of the run, so Arg(500) uses a height of 500 over the same point
    // as the other runs.
    map.camera().lookAt(LatLon(46.5, 8.0, static_cast<double>(state.range(0))));
    // The camera stands still during these frames, so its matrices are marked dirty by hand before
    // each update. Draining the queue runs what was posted to the main thread, which nothing else
    // in this function does.
    for (int frame = 0; frame < 40; ++frame) {
        map.camera().setDirtyMatrices(true);
        map.update(1.0 / 30);
        MainQueue::shared().drain();
    }
    MapTileQuadtree &quadtree = *map.tileQuadtree();
    for (auto _ : state)
        quadtree.update();
    state.counters["tiles"] = static_cast<double>(quadtree.tileRenderList().size());
}
BENCHMARK(BM_QuadtreeTraversal)
    ->Arg(14000)
    ->Arg(3000)
    ->Arg(500)
    ->Arg(50)
    ->Arg(5)
    ->Unit(benchmark::kMicrosecond);

// Satellite tiles decoded into textures, as the session queue does with each reply.
void BM_TileTextureDecode(benchmark::State &state) {
    std::string error;
    // The size hardly matters: the snapshotter is here only for the renderer that Texture::make
    // needs.
    auto snapshotter = MapSnapshotter::create(64, 64, error);
    if (!snapshotter) {
        state.SkipWithError(error.c_str());
        return;
    }
    SatelliteTileService service{StandinConfig{}};
    if (!service.hasImagery()) {
        state.SkipWithError("no satellite imagery: run scripts/fetch-data.sh");
        return;
    }
    // Level 6, x 33, y 41. Rendered once, ahead of the loop, so the cost of making the JPEG stays
    // out of the decoding time.
    const std::vector<std::uint8_t> jpeg = service.renderTile(TileAddress{6, 33, 41});
    MapRenderer *renderer = snapshotter->map().renderer();
    for (auto _ : state)
        benchmark::DoNotOptimize(Texture::make(renderer, jpeg, false, true));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TileTextureDecode)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qz
