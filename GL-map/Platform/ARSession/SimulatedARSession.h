#pragma once

#include "Platform/ARSession/ARCaptureThread.h"
#include "Platform/ARSession/ARSession.h"
#include "Platform/ARSession/SimulatedTabletop.h"

#include <mutex>
#include <optional>

namespace qz {

// A session without a camera: a virtual camera sweeps along a fixed path over a virtual table with
// the printed marker on it, so every run sees the same frames. The table is the plane y = 0, the
// marker's centre the world origin. After a short scan the table is reported as one horizontal plane.
// Frames come at a fixed rate from a thread of the session's own, or, with manual stepping, one per
// step() on the main thread.
class SimulatedARSession : public ARSession {
public:
    struct Options {
        int width = 640;
        int height = 480;
        double framesPerSecond = 30;
        double horizontalFieldOfView = 60 * DEG2RAD;
        // Frames seen before the table's plane is reported.
        int scanFrames = 45;
        bool manualStepping = false;
        double markerSize = DEFAULT_AR_MARKER_SIZE;
    };

    explicit SimulatedARSession(Options options);
    SimulatedARSession() : SimulatedARSession(Options{}) {}
    ~SimulatedARSession() override;

    std::string cameraName() const override { return "simulated"; }

    // With manual stepping: makes the next frame and delivers it at once (main thread).
    void step();
    // Tells the delegate that the session was interrupted, or that the interruption ended. While
    // interrupted no frames come and the scan starts again.
    void simulateInterruption(bool began);

    // The camera pose on the path at a time in seconds.
    static Matrix4 cameraTransform(double time);
    const SimulatedTabletop &tabletop() const { return tabletop_; }

protected:
    void startCapture(const ARWorldTrackingConfiguration &configuration) override;
    void stopCapture() override;
    void planeRemoved(int sourceIdentifier) override;

private:
    ARCapture makeCapture(long frameIndex, int trackedFrames, int scannedFrames) const;
    // Renders the next frame and advances the counters; none while interrupted. Any thread.
    std::optional<ARCapture> nextCapture();

    Options options_;
    SimulatedTabletop tabletop_;
    std::mutex countersMutex_;
    long frameIndex_ = 0;
    // Frames since the start or the end of an interruption, and since the scan for the table began.
    int trackedFrames_ = 0;
    int scannedFrames_ = 0;
    bool interrupted_ = false;
    ARCaptureThread thread_;
};

} // namespace qz
