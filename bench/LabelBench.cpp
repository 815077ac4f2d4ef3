#include "Labels/LabelManager.h"
#include "Labels/LabelMesh.h"
#include "Labels/MapLabel.h"
#include "Labels/MapPOI.h"
#include "Map.h"
#include "MapRenderer.h"
#include "Platform/GPU/GPUCommandBuffer.h"
#include "Platform/GPU/GPUCommandQueue.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/GPU/GPUView.h"
#include "Platform/MapSnapshotter.h"
#include "Renderer/Model/Marker.h"
#include "Renderer/Model/MarkerManager.h"
#include "Renderer/TextureAtlas.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qz {
namespace {

constexpr int POI_COUNT = 2000;
constexpr int CAPTION_COUNT = 500;
const LatLon CENTRE(50.5, 8.5);

// A 1280 x 800 view 50 km over central Europe, tilted, with 2,000 places in range (most of them on
// screen, many overlapping) and 500 visible markers with captions within 50 miles.
// None, with the benchmark skipped, without a GL context.
std::unique_ptr<MapSnapshotter> crowdedMap(benchmark::State &state) {
    std::string error;
    auto snapshotter = MapSnapshotter::create(1280, 800, error);
    if (!snapshotter) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    snapshotter->setCamera({CENTRE, 40, 30, 0});
    Map &map = snapshotter->map();
    map.update(1.0 / 30);
    LabelManager &labels = *map.labelManager();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> offset(-0.6, 0.6);
    const auto icon = labels.icons()->uv("airport-minor");
    std::vector<std::shared_ptr<MapPOI>> pois;
    for (int i = 0; i < POI_COUNT; ++i) {
        auto poi = std::make_shared<MapPOI>(
            map, LatLon(CENTRE.lat() + offset(random), CENTRE.lon() + offset(random)));
        poi->title = "Regional Airport " + std::to_string(i) + " Nord";
        poi->iconUV = icon;
        poi->iconSize = Vector2(12, 12);
        poi->floatHeight = 15;
        poi->fontSize = 13;
        poi->minDistance = 1e6;
        pois.push_back(std::move(poi));
    }
    labels.add(pois);
    std::vector<std::shared_ptr<Marker>> markers;
    for (int i = 0; i < CAPTION_COUNT; ++i) {
        auto marker = std::make_shared<Marker>(
            map, ModelSet{}, "m" + std::to_string(i),
            LatLon(CENTRE.lat() + offset(random) / 2, CENTRE.lon() + offset(random) / 2, 10000));
        marker->setLabel("DLH" + std::to_string(1000 + i));
        markers.push_back(std::move(marker));
    }
    map.markerManager().setVisibleMarkers(std::move(markers));
    return snapshotter;
}

void countLabels(benchmark::State &state, const LabelManager &labels) {
    std::size_t drawn = 0;
    for (const auto &label : labels.candidates())
        drawn += !label->occluded && label->visible;
    state.counters["candidates"] = double(labels.candidates().size());
    state.counters["drawn"] = double(drawn);
    state.counters["glyphQuads"] = double(labels.labelMesh()->indices().size() / 6);
    state.counters["iconQuads"] = double(labels.labelMesh()->iconIndices().size() / 6);
}

// One rebuild of the label set: candidates, layout, collisions and the mesh's lists.
void BM_LabelRebuild2000POIs500Captions(benchmark::State &state) {
    auto snapshotter = crowdedMap(state);
    if (!snapshotter)
        return;
    LabelManager &labels = *snapshotter->map().labelManager();
    for (auto _ : state)
        labels.update();
    countLabels(state, labels);
}
BENCHMARK(BM_LabelRebuild2000POIs500Captions)->Unit(benchmark::kMicrosecond);

// Per frame on the GPU side: the outline, fill and icon draws encoded through the real GL encoder,
// with (argument 1) or without the upload of new lists; the frame around them is not timed.
void BM_LabelEncode(benchmark::State &state) {
    auto snapshotter = crowdedMap(state);
    if (!snapshotter)
        return;
    Map &map = snapshotter->map();
    LabelManager &labels = *map.labelManager();
    labels.update();
    MapRenderer &renderer = *map.renderer();
    LabelMesh &mesh = *labels.labelMesh();
    for (auto _ : state) {
        state.PauseTiming();
        // As after every rebuild (argument 1): the lists are new.
        if (state.range(0))
            mesh.mutex().sync([&mesh] { mesh.setDirtyVertices(true); });
        auto commandBuffer = renderer.commandQueue()->commandBuffer();
        auto encoder = commandBuffer->renderCommandEncoder(*map.view()->currentRenderPassDescriptor());
        renderer.updateDynamicBuffers();
        state.ResumeTiming();
        mesh.render(*encoder);
        state.PauseTiming();
        encoder->endEncoding();
        commandBuffer->commit();
        commandBuffer->waitUntilCompleted();
        state.ResumeTiming();
    }
    countLabels(state, labels);
}
BENCHMARK(BM_LabelEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qz
