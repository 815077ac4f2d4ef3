// The program's geometry data: building the two border polylines at start, encoding them each
// frame, and loading one airport plan as the camera comes near (it must fit in a frame).

#include "Geometry/GEOJSONHelper.h"
#include "Geometry/OSMVectorDataHelper.h"
#include "Map.h"
#include "MapRenderer.h"
#include "Math/GlobeProjection.h"
#include "Platform/Bundle.h"
#include "Platform/GPU/GPUCommandBuffer.h"
#include "Platform/GPU/GPUCommandQueue.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/GPU/GPUView.h"
#include "Platform/MapSnapshotter.h"
#include "Renderer/Geometry/PolygonExtrusionMesh.h"
#include "Renderer/Geometry/Polyline.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const qz::Color BORDER_COLOR(1, 1, 1, 0.3);

// Returns null once the benchmark is marked as skipped; callers must then return without using the
// map.
std::unique_ptr<qz::MapSnapshotter> headlessMap(benchmark::State &state) {
    std::string error;
    auto snapshotter = qz::MapSnapshotter::create(1280, 800, error);
    if (!snapshotter)
        state.SkipWithError(error.c_str());
    return snapshotter;
}

// One encoder's worth of work; inside the timing loop the GPU is waited for outside the timing.
void encode(benchmark::State *timing, qz::Map &map,
            const std::function<void(qz::GPURenderCommandEncoder &)> &work) {
    // A null timing means the call is made outside the timing loop, where the timer must not be
    // paused or resumed. Encoding and commit are timed, the wait is not. Since the wait comes
    // before the return, objects that the work drew may be released by the caller afterwards.
    auto commandBuffer = map.renderer()->commandQueue()->commandBuffer();
    auto encoder = commandBuffer->renderCommandEncoder(*map.view()->currentRenderPassDescriptor());
    work(*encoder);
    encoder->endEncoding();
    commandBuffer->commit();
    if (timing)
        timing->PauseTiming();
    commandBuffer->waitUntilCompleted();
    if (timing)
        timing->ResumeTiming();
}

// Reads both files again on every call, so a caller that wants to time drawing alone has to keep
// the result.
std::vector<std::shared_ptr<qz::Polyline>> loadBorders(qz::Map &map) {
    return {quorza::GEOJSONHelper::loadBoundaryPolyline(map, qz::Bundle::main(), "us-states",
                                                        "us-state-boundaries", BORDER_COLOR),
            quorza::GEOJSONHelper::loadBoundaryPolyline(map, qz::Bundle::main(), "countries",
                                                        "world-boundaries", BORDER_COLOR)};
}

// Reading, parsing and building (the first draw builds and uploads) both border files.
void BM_BuildBorderPolylines(benchmark::State &state) {
    auto snapshotter = headlessMap(state);
    if (!snapshotter)
        return;
    qz::Map &map = snapshotter->map();
    std::size_t vertices = 0;
    for (auto _ : state) {
        // Fresh polylines in each pass: ones that had already been drawn would skip the building
        // this benchmark is meant to time.
        const auto borders = loadBorders(map);
        encode(&state, map, [&borders](qz::GPURenderCommandEncoder &encoder) {
            for (const auto &polyline : borders)
                polyline->render(encoder);
        });
        // Reset in each pass, so the counter reports one build and not the sum over all
        // iterations. It is filled after the draw because the first draw builds the mesh. Every 6
        // indices form a quad of 4 vertices: 600 indices make 100 quads, or 400 vertices.
        vertices = 0;
        for (const auto &polyline : borders)
            vertices += polyline->numIndices() / 6 * 4;
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_BuildBorderPolylines)->Unit(benchmark::kMillisecond);

void BM_EncodeBorderPolylines(benchmark::State &state) {
    auto snapshotter = headlessMap(state);
    if (!snapshotter)
        return;
    qz::Map &map = snapshotter->map();
    const auto borders = loadBorders(map);
    // Captures the borders by reference, which holds because they live until the function returns.
    auto drawBorders = [&borders](qz::GPURenderCommandEncoder &encoder) {
        for (const auto &polyline : borders)
            polyline->render(encoder);
    };
    // An untimed first draw builds and uploads the meshes, so the loop sees only the cost of
    // encoding ready ones. It passes null because the timer is not running yet.
    encode(nullptr, map, drawBorders);
    for (auto _ : state)
        encode(&state, map, drawBorders);
}
BENCHMARK(BM_EncodeBorderPolylines)->Unit(benchmark::kMicrosecond);

// Reading, decoding and building one plan, and its first upload and draw.
void BM_LoadAirportPlan(benchmark::State &state, const char *iata) {
    auto snapshotter = headlessMap(state);
    if (!snapshotter)
        return;
    qz::Map &map = snapshotter->map();
    for (auto _ : state) {
        // Loaded anew in each pass, so the draw below is the plan's first and includes its upload.
        auto plan = quorza::OSMVectorDataHelper::loadAirportGeometry(map, *map.projection(), iata,
                                                                     qz::Bundle::main());
        if (!plan) {
            // After SkipWithError inside the loop the function has to leave it at once; carrying
            // on would also use the null plan.
            state.SkipWithError("no plan in the program's resources");
            return;
        }
        encode(&state, map, [&plan](qz::GPURenderCommandEncoder &encoder) { plan->render(encoder); });
    }
}
// The second argument only names the run, as BM_LoadAirportPlan/ATL; the string after it is what
// arrives as iata.
BENCHMARK_CAPTURE(BM_LoadAirportPlan, ATL, "ATL")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadAirportPlan, JFK, "JFK")->Unit(benchmark::kMillisecond);

} // namespace
