#include "Platform/ARSession/ARPixelBuffer.h"
#include "Platform/ARSession/MarkerTracker.h"
#include "Platform/ARSession/SimulatedTabletop.h"

#include <benchmark/benchmark.h>

namespace qz {
namespace {

// The simulated camera's view of the table at 640 x 480, as every simulated frame starts.
ARCamera tableCamera() {
    ARCamera camera;
    camera.transform = Matrix4::lookAt({0.15, 0.4, 0.5}, {0, 0, 0}, Vector3::unitY()).inverse();
    camera.imageResolution = {640, 480};
    camera.intrinsics = ARCamera::intrinsicsForFieldOfView(camera.imageResolution, 60 * DEG2RAD);
    return camera;
}

// The simulated session's CPU renderer, one sample a pixel: one frame each iteration.
void BM_SimulatedTabletopRender(benchmark::State &state) {
    const SimulatedTabletop table(0.10);
    const ARCamera camera = tableCamera();
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.render(camera));
    }
}
BENCHMARK(BM_SimulatedTabletopRender)->Unit(benchmark::kMillisecond);

// RGB to the Y and CbCr planes of a 640 x 480 frame, as every frame of both sessions goes.
void BM_PixelBufferFromRGB(benchmark::State &state) {
    const auto rgb = SimulatedTabletop(0.10).render(tableCamera());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ARPixelBuffer::fromRGB(rgb, 640, 480, 640 * 3));
    }
}
BENCHMARK(BM_PixelBufferFromRGB)->Unit(benchmark::kMillisecond);

// The webcam session's work on one 640 x 480 picture with the marker in view: detection, pose and
// corners.
void BM_MarkerTrackerTrack(benchmark::State &state) {
    const auto rgb = SimulatedTabletop(0.10).render(tableCamera());
    const ARPixelPlane luma = ARPixelBuffer::fromRGB(rgb, 640, 480, 640 * 3).planes[0];
    MarkerTracker tracker(0.10, std::nullopt);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tracker.track(luma));
    }
}
BENCHMARK(BM_MarkerTrackerTrack)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qz
