#include "Camera/MapCamera.h"
#include "Math/GlobeProjection.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace qz {
namespace {

// One frame of the camera's work plus the culling tests of a busy sky: 20,000 aircraft-sized
// bounding spheres spread over the globe, tested against the frame's culling volume.
void BM_CameraUpdateAndCulling20k(benchmark::State &state) {
    MapCamera camera(nullptr, 1280, 800);
    camera.lookAt(LatLon(47.0, 8.0, 600));
    camera.setTilt(45);

    std::mt19937 random(7);
    std::uniform_real_distribution<double> lat(-80, 80), lon(-180, 180), altitude(0, 12000);
    GlobeProjection projection;
    std::vector<BoundingSphere> spheres;
    spheres.reserve(20000);
    for (int i = 0; i < 20000; ++i)
        spheres.emplace_back(
            projection.latLonToWorldPosition(LatLon(lat(random), lon(random), altitude(random))), 0.05);

    std::size_t visible = 0;
    for (auto _ : state) {
        camera.setDirtyMatrices(true);
        camera.update(1.0 / 30);
        const CullingVolume &volume = camera.sceneState()->cullingVolume;
        visible = 0;
        for (const BoundingSphere &sphere : spheres)
            visible += volume.isVisible(sphere);
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = static_cast<double>(visible);
}
BENCHMARK(BM_CameraUpdateAndCulling20k)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qz
