#include "AircraftScene.h"
#include "Map.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/MapSnapshotter.h"
#include "Renderer/Model/MarkerManager.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace qz {
namespace {

enum View { fromSpace, busyRegionAt10km };

// A map at 1280x800 with every aircraft model and sleigh loaded and `count` aircraft: three in
// four spread over the globe, one in four within a degree of (48, 8); the camera from space or
// 10 km over that busy region.
struct MarkerScene {
    std::unique_ptr<MapSnapshotter> snapshotter;
    std::unique_ptr<AircraftScene> aircraft;

    bool make(std::size_t count, View view, std::string &error) {
        snapshotter = MapSnapshotter::create(1280, 800, error);
        if (!snapshotter)
            return false;
        aircraft = std::make_unique<AircraftScene>(map());
        aircraft->addRandom(count - count / 4, 11);
        aircraft->addRandom(count / 4, 12, LatLonRect(7.5, 47.5, 8.5, 48.5));
        if (view == fromSpace)
            snapshotter->setCamera({LatLon(40, 10), 3 * EARTH_RADIUS, 0, 0});
        else
            snapshotter->setCamera({LatLon(48, 8), 10000 * METER_SCALE, 30, 0});
        // Every marker's first update, and the buffers made, before measuring.
        snapshotter->snapshot(3);
        return true;
    }
    Map &map() { return snapshotter->map(); }
    // The camera turns a little, as it does under a gesture, so that every frame culls.
    void moveCamera(int frame) {
        MapCamera &camera = map().camera();
        camera.setHeading(frame % 2 ? 1e-4 : 0);
        camera.setDirtyMatrices(true);
        camera.update(1.0 / 30);
    }
};

void setCounters(benchmark::State &state, MarkerScene &scene) {
    MarkerManager &markers = scene.map().markerManager();
    state.counters["visible"] = static_cast<double>(markers.visibleMarkers().size());
    state.counters["nearby"] = static_cast<double>(markers.nearbyMarkers().size());
}

// CPU per frame of the marker manager's cull, nearby updates and per-instance buffer write.
void BM_MarkerUpdate(benchmark::State &state) {
    MarkerScene scene;
    std::string error;
    if (!scene.make(static_cast<std::size_t>(state.range(0)), View(state.range(1)), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    MarkerManager &markers = scene.map().markerManager();
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.moveCamera(++frame);
        state.ResumeTiming();
        markers.update();
        markers.updateUniforms();
    }
    setCounters(state, scene);
}
BENCHMARK(BM_MarkerUpdate)
    ->ArgsProduct({{1000, 20000}, {fromSpace, busyRegionAt10km}})
    ->ArgNames({"markers", "view"})
    ->Unit(benchmark::kMillisecond);

// Takes the draws and counts them: the marker manager's own encoding cost, without the driver's.
// (A software rasteriser shades vertices inside its draw calls, so a real encoder would time the
// GPU's work as well.)
class CountingEncoder : public GPURenderCommandEncoder {
public:
    std::size_t draws = 0;
    void setFrontFacingWinding(GPUWinding) override {}
    void setCullMode(GPUCullMode) override {}
    void setTriangleFillMode(GPUTriangleFillMode) override {}
    void setDepthStencilState(const std::shared_ptr<GPUDepthStencilState> &) override {}
    void setRenderPipelineState(const std::shared_ptr<GPURenderPipelineState> &) override {}
    void setVertexBuffer(const std::shared_ptr<GPUBuffer> &, std::size_t, std::size_t) override {}
    void setVertexBufferOffset(std::size_t, std::size_t) override {}
    void setVertexBytes(const void *, std::size_t, std::size_t) override {}
    void setFragmentBuffer(const std::shared_ptr<GPUBuffer> &, std::size_t, std::size_t) override {}
    void setFragmentTexture(const std::shared_ptr<GPUTexture> &, std::size_t) override {}
    void setFragmentSamplerState(const std::shared_ptr<GPUSamplerState> &, std::size_t) override {}
    void drawPrimitives(GPUPrimitiveType, std::size_t, std::size_t, std::size_t, std::size_t) override {
        ++draws;
    }
    void drawIndexedPrimitives(GPUPrimitiveType, std::size_t, GPUIndexType,
                               const std::shared_ptr<GPUBuffer> &, std::size_t, std::size_t, std::ptrdiff_t,
                               std::size_t) override {
        ++draws;
    }
    void endEncoding() override {}
};

// CPU per frame of encoding the marker draws: the instance buffer written, every bin's draws issued.
void BM_MarkerEncode(benchmark::State &state) {
    MarkerScene scene;
    std::string error;
    if (!scene.make(static_cast<std::size_t>(state.range(0)), View(state.range(1)), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    MarkerManager &markers = scene.map().markerManager();
    std::size_t draws = 0;
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.moveCamera(++frame);
        markers.update();
        CountingEncoder encoder;
        state.ResumeTiming();
        markers.render(encoder);
        draws = encoder.draws;
    }
    state.counters["drawCalls"] = static_cast<double>(draws);
    setCounters(state, scene);
}
BENCHMARK(BM_MarkerEncode)
    ->ArgsProduct({{1000, 20000}, {fromSpace, busyRegionAt10km}})
    ->ArgNames({"markers", "view"})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qz
