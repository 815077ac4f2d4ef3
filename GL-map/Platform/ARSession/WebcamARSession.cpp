/*
 * Turns webcam pictures into AR captures whose pose comes from the printed marker. open() checks
 * the device, the calibration and one trial picture before it builds a session. Then the capture
 * thread, or step() by hand, runs nextCapture(), which reads a picture, deals with a lost camera
 * and hands usable pictures to trackedCapture(). The last camera is kept between frames, so a
 * capture without a fresh pose still has one. The count of marker frames decides when the table is
 * reported; it is guarded by a mutex because planeRemoved() resets it.
 */
#include "Platform/ARSession/WebcamARSession.h"

#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

namespace qz {

namespace {

constexpr int TABLE_PLANE = 1;
constexpr int MIN_FRAME_SIDE = 32;
constexpr int MAX_FRAME_SIDE = 8192;
constexpr auto RETRY_LOST_CAMERA = std::chrono::seconds(1);
constexpr auto RETRY_FAILED_READ = std::chrono::milliseconds(100);
// What the camera is taken for until its first picture.
constexpr Vector2 ASSUMED_RESOLUTION{640, 480};

// Reads a device through OpenCV. Exceptions from opening and reading become a plain false, so
// callers have one kind of failure to handle.
class V4L2FrameSource : public WebcamFrameSource {
public:
    explicit V4L2FrameSource(std::string device) : device_(std::move(device)) {}

    bool open() {
        try {
            capture_.release();
            return capture_.open(device_, cv::CAP_V4L2) && capture_.isOpened();
        } catch (const cv::Exception &) {
            return false;
        }
    }

    bool read(WebcamFrame &frame) override {
        cv::Mat image;
        try {
            if (!capture_.isOpened() || !capture_.read(image) || image.empty()) {
                return false;
            }
        } catch (const cv::Exception &) {
            return false;
        }
        frame.width = image.cols;
        frame.height = image.rows;
        // Anything but bytes is not a format we take.
        frame.channels = image.depth() == CV_8U ? image.channels() : 0;
        // Rows may be padded, so the step is passed on and not worked out from the width.
        frame.bytesPerRow = image.step[0];
        // The bytes are copied because the image lives only for this call.
        frame.bytes.assign(image.data, image.data + image.step[0] * image.rows);
        return true;
    }

    bool reopen() override {
        std::error_code error;
        // The existence test comes first, so an unplugged device costs no attempt to open it. The
        // error_code form reports trouble as false and does not throw.
        return std::filesystem::exists(device_, error) && open();
    }

private:
    std::string device_;
    cv::VideoCapture capture_;
};

bool isUsable(const WebcamFrame &frame) {
    // This also refuses the 0 channels that read() sets for pictures not made of bytes.
    if (frame.channels != 1 && frame.channels != 3 && frame.channels != 4) {
        return false;
    }
    if (frame.width < MIN_FRAME_SIDE || frame.height < MIN_FRAME_SIDE || frame.width > MAX_FRAME_SIDE ||
        frame.height > MAX_FRAME_SIDE) {
        return false;
    }
    const std::size_t row = static_cast<std::size_t>(frame.width) * frame.channels;
    // The last row needs no padding: 640 x 480 in three channels with 2048 bytes a row needs 2048
    // * 479 + 1920 = 982912 bytes. The size limits above must come first, so that height - 1
    // cannot be negative.
    return frame.bytesPerRow >= row && frame.bytes.size() >= frame.bytesPerRow * (frame.height - 1) + row;
}

// Packed BGR rows of a usable frame.
std::vector<std::uint8_t> toBGR(const WebcamFrame &frame) {
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(frame.width) * frame.height * 3);
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t *in = frame.bytes.data() + frame.bytesPerRow * y;
        std::uint8_t *out = bgr.data() + static_cast<std::size_t>(y) * frame.width * 3;
        for (int x = 0; x < frame.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // A grey picture repeats its one channel three times; a fourth channel is dropped.
                out[x * 3 + c] = in[x * frame.channels + (frame.channels == 1 ? 0 : c)];
            }
        }
    }
    return bgr;
}

std::string devicePath(const std::string &camera) {
    // "0" becomes "/dev/video0", anything else is taken as a path. The test for empty is needed
    // because all_of() is true for an empty string.
    const bool number = !camera.empty() && std::all_of(camera.begin(), camera.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
    return number ? "/dev/video" + camera : camera;
}

} // namespace

// The device is opened last, so a missing camera or a bad calibration file is reported without
// touching it.
ARSessionResult WebcamARSession::open(const ARSessionOptions &options) {
    const std::string device = devicePath(options.camera);
    std::error_code error;
    if (!std::filesystem::exists(device, error)) {
        return {nullptr, ARSessionError{ARSessionError::Code::cameraNotFound, "No camera at " + device}};
    }
    std::optional<MarkerTracker::Calibration> calibration;
    if (!options.calibrationFile.empty()) {
        std::string reason;
        calibration = MarkerTracker::readCalibration(options.calibrationFile, &reason);
        if (!calibration) {
            return {nullptr, ARSessionError{ARSessionError::Code::unreadableCalibration, reason}};
        }
    }
    auto source = std::make_unique<V4L2FrameSource>(device);
    if (!source->open()) {
        return {nullptr,
                ARSessionError{ARSessionError::Code::cameraBusy,
                               "The camera " + device + " cannot be opened (in use, or not allowed)"}};
    }
    // A device can open and still send nothing, so one picture is read as proof and then dropped.
    WebcamFrame probe;
    if (!source->read(probe)) {
        return {nullptr,
                ARSessionError{ARSessionError::Code::cameraBusy,
                               "The camera " + device + " sends no pictures (in use by another program?)"}};
    }
    return {std::make_shared<WebcamARSession>(device, std::move(source), options, calibration), std::nullopt};
}

WebcamARSession::WebcamARSession(std::string name, std::unique_ptr<WebcamFrameSource> source,
                                 const ARSessionOptions &options,
                                 std::optional<MarkerTracker::Calibration> calibration, bool manualStepping)
    : name_(std::move(name)), source_(std::move(source)), tracker_(options.markerSize, calibration),
      manualStepping_(manualStepping), started_(std::chrono::steady_clock::now()) {
    // unavailableCapture() copies lastCamera_, which therefore needs a size and intrinsics before
    // any picture has come.
    lastCamera_.imageResolution = ASSUMED_RESOLUTION;
    lastCamera_.intrinsics = tracker_.calibrationFor(ASSUMED_RESOLUTION).intrinsics;
}

WebcamARSession::~WebcamARSession() {
    stopCapture();
}

void WebcamARSession::startCapture(const ARWorldTrackingConfiguration &) {
    if (manualStepping_) {
        return;
    }
    thread_.start([this] {
        // The callback decides how a failure leaves: submitFailure() from the capture thread,
        // notifyFailure() when stepping by hand.
        auto [capture, wait] = nextCapture([this](ARSessionError error) { submitFailure(std::move(error)); });
        if (capture) {
            submit(std::move(*capture));
        }
        return wait;
    });
}

void WebcamARSession::stopCapture() {
    thread_.stop();
}

void WebcamARSession::planeRemoved(int) {
    std::scoped_lock lock(scanMutex_);
    // Both have to be cleared: with the count left at SCAN_FRAMES or more, the next tracked
    // picture would report the table again at once.
    markerFrames_ = 0;
    tableFound_ = false;
}

void WebcamARSession::step() {
    if (!isRunning()) {
        return;
    }
    auto [capture, wait] = nextCapture([this](const ARSessionError &error) { notifyFailure(error); });
    if (capture) {
        deliver(std::move(*capture));
    }
}

std::pair<std::optional<ARCapture>, std::chrono::steady_clock::duration>
WebcamARSession::nextCapture(const std::function<void(ARSessionError)> &fail) {
    // A lost camera is first reopened; when that works, the same call goes on to read a picture.
    if (lost_) {
        if (!source_->reopen()) {
            return {unavailableCapture(), RETRY_LOST_CAMERA};
        }
        lost_ = false;
        failedReads_ = 0;
    }
    WebcamFrame frame;
    if (!source_->read(frame)) {
        // Failures short of the limit give no capture and a short wait. The one that reaches the
        // limit marks the camera lost and reports it, once for each loss, since later calls take
        // the branch above.
        if (++failedReads_ < LOST_AFTER_FAILED_READS) {
            return {std::nullopt, RETRY_FAILED_READ};
        }
        lost_ = true;
        fail({ARSessionError::Code::cameraLost, "The camera " + name_ + " stopped sending pictures"});
        return {unavailableCapture(), RETRY_LOST_CAMERA};
    }
    // One good read clears the count, so only failures in a row lead to a loss.
    failedReads_ = 0;
    if (!isUsable(frame)) {
        // Such a camera would fail on each picture, so the flag lets only the first one be
        // reported.
        if (!toldUnusableFrame_) {
            toldUnusableFrame_ = true;
            fail({ARSessionError::Code::unsupportedFrame,
                  "The camera " + name_ + " sends pictures of a format or size that cannot be used"});
        }
        return {std::nullopt, std::chrono::steady_clock::duration::zero()};
    }
    // No extra wait is asked for; the pace is set by how soon read() returns.
    return {trackedCapture(frame), std::chrono::steady_clock::duration::zero()};
}

// Seconds since the session was built, on a clock that doesn't jump when the system time is set.
double WebcamARSession::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

// Carries the last pose, size and intrinsics but no picture and no planes. The state must be
// overwritten after the copy, as the last camera may have been tracking normally.
ARCapture WebcamARSession::unavailableCapture() const {
    ARCapture capture;
    capture.frame.timestamp = now();
    capture.frame.camera = lastCamera_;
    capture.frame.camera.trackingState = ARTrackingState::notAvailable;
    capture.frame.camera.trackingStateReason = ARTrackingStateReason::none;
    return capture;
}

ARCapture WebcamARSession::trackedCapture(const WebcamFrame &frame) {
    ARCapture capture;
    ARFrame &out = capture.frame;
    out.timestamp = now();
    out.capturedImage =
        ARPixelBuffer::fromRGB(toBGR(frame), frame.width, frame.height, frame.width * 3u, true);
    const ARPixelPlane &luma = out.capturedImage.planes[0];
    const MarkerTracker::Result result = tracker_.track(luma);

    ARCamera &camera = out.camera;
    camera.imageResolution = {double(frame.width), double(frame.height)};
    camera.intrinsics = tracker_.calibrationFor(camera.imageResolution).intrinsics;
    // Without a pose from this picture the camera stays where it was last seen.
    camera.transform = result.cameraTransform.value_or(lastCamera_.transform);
    switch (result.outcome) {
    case MarkerTracker::Outcome::tracked:
        camera.trackingState = ARTrackingState::normal;
        break;
    case MarkerTracker::Outcome::grazingAngle:
        camera.trackingState = ARTrackingState::limited;
        camera.trackingStateReason = ARTrackingStateReason::markerAtGrazingAngle;
        break;
    case MarkerTracker::Outcome::notVisible:
    case MarkerTracker::Outcome::unusableImage:
        camera.trackingState = ARTrackingState::limited;
        camera.trackingStateReason = ARTrackingStateReason::markerNotVisible;
        break;
    }
    // Stored for untracked pictures too; their transform was itself carried over, so the last good
    // pose survives a run of misses.
    lastCamera_ = camera;
    out.rawFeaturePoints = result.featurePoints;
    // isUsable() demands at least 32 pixels a side, so the plane is not empty here.
    const double meanLuma = std::accumulate(luma.bytes.begin(), luma.bytes.end(), 0.0) / luma.bytes.size();
    // A mean of 128 counts as 1000, a mean of 64 as 500.
    out.lightEstimate = ARLightEstimate{meanLuma / 128 * 1000};

    // Locked only now, so planeRemoved() doesn't wait for the marker search.
    std::scoped_lock lock(scanMutex_);
    // The run has to be unbroken: one picture without a pose starts it again from 0.
    markerFrames_ = result.outcome == MarkerTracker::Outcome::tracked ? markerFrames_ + 1 : 0;
    // Once found, the table stays reported even when the marker is covered, until planeRemoved()
    // clears it.
    tableFound_ = tableFound_ || markerFrames_ >= SCAN_FRAMES;
    if (tableFound_) {
        // The extent is a fixed one centred on the marker; nothing measures the real table.
        capture.planes.push_back(
            {TABLE_PLANE, Matrix4::identity(), Vector3::zero(), {TABLE_EXTENT, 0, TABLE_EXTENT}});
    }
    return capture;
}

} // namespace qz
