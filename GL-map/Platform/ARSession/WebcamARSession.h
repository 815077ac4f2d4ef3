#pragma once

#include "Platform/ARSession/ARCaptureThread.h"
#include "Platform/ARSession/ARSession.h"
#include "Platform/ARSession/MarkerTracker.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qz {

// One picture as a camera driver hands it over: packed rows of 1 (grey), 3 (BGR) or 4 (BGRA) bytes a
// pixel.
struct WebcamFrame {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::size_t bytesPerRow = 0;
    std::vector<std::uint8_t> bytes;
};

// Where a webcam session's pictures come from: a V4L2 device, or a test's script.
class WebcamFrameSource {
public:
    virtual ~WebcamFrameSource() = default;
    // Blocks until the next picture; false when none came (the device is gone or stalled).
    virtual bool read(WebcamFrame &frame) = 0;
    // Opens the device again after it was lost; false while it is still missing.
    virtual bool reopen() = 0;
};

// The real session: pictures from a webcam, the table and the camera's pose from the printed marker
// (MarkerTracker), feature points from the picture's corners. Tracking is limited while the marker is
// out of view and normal when it returns; the table's plane is reported after the marker was seen
// in a few pictures in a row. A camera that stops sending is told once as a failure, tracking is
// then not available while the session tries to open it again every second. A picture of an
// unusable format or size is told once as a failure and skipped.
class WebcamARSession : public ARSession {
public:
    // Pictures in a row with the marker before the table is reported.
    static constexpr int SCAN_FRAMES = 5;
    // Pictures in a row that fail before the camera counts as lost.
    static constexpr int LOST_AFTER_FAILED_READS = 3;
    // Edge of the reported table plane in metres; the marker says nothing of the table's size.
    static constexpr double TABLE_EXTENT = 1.0;

    // Opens the V4L2 device of the options and reads one picture: an error when the device is
    // missing, busy or sends nothing, or when the calibration file cannot be read.
    static ARSessionResult open(const ARSessionOptions &options);

    // With manual stepping the session reads only in step(), on the main thread.
    WebcamARSession(std::string name, std::unique_ptr<WebcamFrameSource> source,
                    const ARSessionOptions &options, std::optional<MarkerTracker::Calibration> calibration,
                    bool manualStepping = false);
    ~WebcamARSession() override;

    std::string cameraName() const override { return name_; }

    // With manual stepping: reads and delivers one picture (main thread).
    void step();

protected:
    void startCapture(const ARWorldTrackingConfiguration &configuration) override;
    void stopCapture() override;
    void planeRemoved(int sourceIdentifier) override;

private:
    // One capture step, on the capture thread (or in step()): the capture to deliver and how long to
    // wait before the next step. Failures are handed to `fail`.
    std::pair<std::optional<ARCapture>, std::chrono::steady_clock::duration>
    nextCapture(const std::function<void(ARSessionError)> &fail);
    ARCapture unavailableCapture() const;
    ARCapture trackedCapture(const WebcamFrame &frame);
    // Seconds since the session was made.
    double now() const;

    std::string name_;
    std::unique_ptr<WebcamFrameSource> source_;
    MarkerTracker tracker_;
    bool manualStepping_;
    std::chrono::steady_clock::time_point started_;
    ARCaptureThread thread_;

    // Capture-thread state.
    bool lost_ = false;
    int failedReads_ = 0;
    bool toldUnusableFrame_ = false;
    // The camera of the last picture, kept while the marker or the camera is away.
    ARCamera lastCamera_;

    // Shared with the main thread.
    std::mutex scanMutex_;
    int markerFrames_ = 0;
    bool tableFound_ = false;
};

} // namespace qz
