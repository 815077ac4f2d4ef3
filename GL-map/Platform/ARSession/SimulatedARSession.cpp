/*
 * Makes camera frames without a camera: a frame counter gives the time, the time gives the pose,
 * and the tabletop is rendered from that pose. The capture thread and step() both go through
 * nextCapture(), which takes its numbers from the shared counters under the mutex and then calls
 * makeCapture(). The thread passes the result to submit(), step() passes it to deliver(). Starts,
 * interruptions and a removed plane set counters back so that a phase runs again, but the frame
 * index runs on, so the camera continues along its path.
 */
#include "Platform/ARSession/SimulatedARSession.h"

#include <chrono>
#include <cmath>
#include <numbers>

namespace qz {

namespace {

// Frames after a start or an interruption before tracking is normal.
constexpr int INITIALIZING_FRAMES = 10;
constexpr int TABLE_PLANE = 1;

double wave(double time, double period) {
    return std::sin(2 * std::numbers::pi * time / period);
}

} // namespace

SimulatedARSession::SimulatedARSession(Options options) : options_(options), tabletop_(options.markerSize) {}

// Stops the thread while the whole object still exists, since its job calls nextCapture() and
// submit() on it.
SimulatedARSession::~SimulatedARSession() {
    stopCapture();
}

// At time 0 every wave is 0, so the eye starts at (0, 0.40, 0.55) and looks at the origin. The
// periods differ, so the motions drift out of step.
Matrix4 SimulatedARSession::cameraTransform(double time) {
    // Sweeps to and fro in front of the marker (from +z, so the marker stands upright in the image),
    // closer and further, higher and lower, the aim wandering around the marker.
    const double azimuth = 0.5 * wave(time, 20);
    const double radius = 0.55 + 0.08 * wave(time, 13);
    const double height = 0.40 + 0.05 * wave(time, 17);
    const Vector3 eye{radius * std::sin(azimuth), height, radius * std::cos(azimuth)};
    const Vector3 target{0.05 * wave(time, 11), 0, -0.04 * wave(time, 7)};
    // lookAt() maps world to camera, while a camera's transform goes the other way, hence the
    // inverse.
    return Matrix4::lookAt(eye, target, Vector3::unitY()).inverse();
}

ARCapture SimulatedARSession::makeCapture(long frameIndex, int trackedFrames, int scannedFrames) const {
    ARCapture capture;
    ARFrame &frame = capture.frame;
    // Time comes from the index and not from a clock, so slow rendering doesn't change what a
    // frame shows: index 45 at 30 frames a second is 1.5 s.
    frame.timestamp = frameIndex / options_.framesPerSecond;
    ARCamera &camera = frame.camera;
    camera.transform = cameraTransform(frame.timestamp);
    camera.imageResolution = {double(options_.width), double(options_.height)};
    camera.intrinsics =
        ARCamera::intrinsicsForFieldOfView(camera.imageResolution, options_.horizontalFieldOfView);
    const bool tracking = trackedFrames >= INITIALIZING_FRAMES;
    camera.trackingState = tracking ? ARTrackingState::normal : ARTrackingState::limited;
    camera.trackingStateReason = tracking ? ARTrackingStateReason::none : ARTrackingStateReason::initializing;
    const std::vector<std::uint8_t> rgb = tabletop_.render(camera);
    frame.capturedImage = ARPixelBuffer::fromRGB(rgb, options_.width, options_.height, options_.width * 3u);
    frame.lightEstimate = ARLightEstimate{};
    if (tracking) {
        const Vector2 size = camera.imageResolution;
        for (const Vector3 &point : tabletop_.featurePoints()) {
            const auto seen = camera.projectPoint(point, size);
            if (seen && seen->x >= 0 && seen->y >= 0 && seen->x < size.x && seen->y < size.y) {
                frame.rawFeaturePoints.push_back(point);
            }
        }
    }
    // With 45 scan frames the plane starts at count 45 with half the size, has two thirds at count
    // 60 and is full from count 90. The max() keeps a scan of 0 frames from dividing by zero.
    if (scannedFrames >= options_.scanFrames) {
        // The detected area grows from half the table to all of it over another scan.
        const double grown = std::min(1.0, 0.5 + 0.5 * (scannedFrames - options_.scanFrames) /
                                                     std::max(1, options_.scanFrames));
        capture.planes.push_back(
            {TABLE_PLANE,
             Matrix4::identity(),
             {SimulatedTabletop::TABLE_CENTER_X, 0, SimulatedTabletop::TABLE_CENTER_Z},
             {SimulatedTabletop::TABLE_WIDTH * grown, 0, SimulatedTabletop::TABLE_DEPTH * grown}});
    }
    return capture;
}

std::optional<ARCapture> SimulatedARSession::nextCapture() {
    long frameIndex;
    int trackedFrames;
    int scannedFrames;
    {
        std::scoped_lock lock(countersMutex_);
        if (interrupted_) {
            return std::nullopt;
        }
        frameIndex = frameIndex_++;
        trackedFrames = trackedFrames_++;
        // Only frames with normal tracking count for the scan, so with the defaults the plane
        // first comes at tracked frame 10 + 45 = 55, counting from 0.
        scannedFrames = trackedFrames >= INITIALIZING_FRAMES ? scannedFrames_++ : 0;
    }
    return makeCapture(frameIndex, trackedFrames, scannedFrames);
}

void SimulatedARSession::step() {
    if (!isRunning()) {
        return;
    }
    if (auto capture = nextCapture()) {
        deliver(std::move(*capture));
    }
}

void SimulatedARSession::simulateInterruption(bool began) {
    {
        std::scoped_lock lock(countersMutex_);
        // A repeated call with the same state must not restart the scan or notify twice.
        if (interrupted_ == began) {
            return;
        }
        interrupted_ = began;
        trackedFrames_ = 0;
        scannedFrames_ = 0;
    }
    // Called after the lock is released: the mutex is not recursive, and planeRemoved() takes it
    // too.
    notifyInterruption(began);
}

void SimulatedARSession::startCapture(const ARWorldTrackingConfiguration &) {
    {
        std::scoped_lock lock(countersMutex_);
        trackedFrames_ = 0;
        scannedFrames_ = 0;
    }
    if (options_.manualStepping) {
        return;
    }
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1 / options_.framesPerSecond));
    thread_.start([this, period] {
        const auto started = std::chrono::steady_clock::now();
        // While interrupted there is no capture, but the thread keeps its period and asks again.
        if (auto capture = nextCapture()) {
            submit(std::move(*capture));
        }
        // A late frame is not made up for.
        return std::max(period - (std::chrono::steady_clock::now() - started), period.zero());
    });
}

void SimulatedARSession::stopCapture() {
    thread_.stop();
}

void SimulatedARSession::planeRemoved(int) {
    std::scoped_lock lock(countersMutex_);
    // Tracking stays normal; only the scan is repeated, and the table comes back at half size.
    scannedFrames_ = 0;
}

} // namespace qz
