/*
 * Feeds a webcam session scripted frames in place of a camera and checks the tracking state, pose,
 * anchors and errors it reports. Pictures of the simulated table are packed as a webcam packs
 * them, queued in ScriptedSource, and read one for each step. The tests follow the marker coming
 * and going, unusable frames, and a camera that is lost and returns. The last one opens sessions
 * by device name to see which error each kind of failure gives.
 */
#include "Platform/ARSession/WebcamARSession.h"

#include "ARSessionTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace qz {
namespace {

using testing::MARKER_SIZE;
using testing::poseError;
using testing::syntheticCamera;

// Frames in the order a test wants them; with none left a read fails, as of an unplugged camera.
class ScriptedSource : public WebcamFrameSource {
public:
    bool read(WebcamFrame &frame) override {
        if (frames.empty()) {
            return false;
        }
        // Each frame is handed out once and its bytes are moved, not copied.
        frame = std::move(frames.front());
        frames.pop_front();
        return true;
    }
    // Tells the session whether the camera is back. It queues no frame, so a read after it still
    // fails unless the test has supplied one.
    bool reopen() override { return available; }

    std::deque<WebcamFrame> frames;
    bool available = true;
};

// Records frames and errors in order, but only counts added anchors. Other callbacks keep the
// behaviour of the base class.
class Recorder : public ARSessionDelegate {
public:
    void sessionDidUpdate(ARSession &, const std::shared_ptr<const ARFrame> &frame) override {
        frames.push_back(frame);
    }
    void sessionDidAdd(ARSession &, const std::vector<std::shared_ptr<const ARAnchor>> &anchors) override {
        added += anchors.size();
    }
    void sessionDidFailWithError(ARSession &, const ARSessionError &error) override {
        errors.push_back(error);
    }

    std::vector<std::shared_ptr<const ARFrame>> frames;
    std::size_t added = 0;
    std::vector<ARSessionError> errors;
};

// The simulated table as a webcam would send it: BGR rows with padding at their ends.
WebcamFrame frameOf(const SimulatedTabletop &table, const ARCamera &camera) {
    const auto rgb = table.render(camera);
    WebcamFrame frame;
    frame.width = static_cast<int>(camera.imageResolution.x);
    frame.height = static_cast<int>(camera.imageResolution.y);
    // For 640 pixels a row is 1928 bytes, 8 more than its pixels need, so a reader that ignores
    // bytesPerRow shears the picture.
    frame.bytesPerRow = frame.width * 3 + 8;
    frame.bytes.resize(frame.bytesPerRow * frame.height);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // 2 - c turns RGB into BGR: c = 0 reads the blue byte at offset 2. Only the target
                // steps by bytesPerRow, as the render has no padding.
                frame.bytes[y * frame.bytesPerRow + x * 3 + c] = rgb[(y * frame.width + x) * 3 + 2 - c];
            }
        }
    }
    return frame;
}

struct Webcam {
    SimulatedTabletop table{MARKER_SIZE};
    ARCamera onMarker = syntheticCamera({0.15, 0.4, 0.35}, {0, 0, 0});
    ARCamera away = syntheticCamera({0.5, 0.4, 0.3}, {0.7, 0, 0.2});
    // Borrowed: the session owns the source, so this is valid only while the session lives. It is
    // taken before the move, after which scripted is null.
    ScriptedSource *source;
    Recorder recorder;
    std::unique_ptr<WebcamARSession> session;

    Webcam() {
        auto scripted = std::make_unique<ScriptedSource>();
        source = scripted.get();
        ARSessionOptions options;
        options.camera = "/dev/video7";
        session = std::make_unique<WebcamARSession>("/dev/video7", std::move(scripted), options, std::nullopt,
                                                    true);
        session->setDelegate(&recorder);
        session->run({});
    }
    // Queues one frame and steps once, so the queue is empty again after each round and a bare
    // step() then acts as a failed read.
    void show(const ARCamera &camera, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            source->frames.push_back(frameOf(table, camera));
            session->step();
        }
    }
    // Needs at least one recorded frame, since back() on an empty vector is undefined.
    const ARFrame &last() const { return *recorder.frames.back(); }
};

TEST(WebcamARSessionTest, MarkerGivesPoseAndTableAndLimitedWhenAway) {
    Webcam w;
    w.show(w.away);
    EXPECT_EQ(w.last().camera.trackingState, ARTrackingState::limited);
    EXPECT_EQ(w.last().camera.trackingStateReason, ARTrackingStateReason::markerNotVisible);
    ASSERT_EQ(w.last().capturedImage.planeCount(), 2u);
    EXPECT_EQ(w.last().capturedImage.width(), 640);

    // The table needs SCAN_FRAMES frames with the marker in view; the earlier one without it does
    // not count. One short of that there is a pose but no anchor, and the next frame adds it.
    w.show(w.onMarker, WebcamARSession::SCAN_FRAMES - 1);
    EXPECT_EQ(w.last().camera.trackingState, ARTrackingState::normal);
    EXPECT_LT(poseError(w.onMarker.transform, w.last().camera.transform).metres, 0.01);
    EXPECT_FALSE(w.last().rawFeaturePoints.empty());
    EXPECT_EQ(w.recorder.added, 0u);
    w.show(w.onMarker);
    EXPECT_EQ(w.recorder.added, 1u);
    ASSERT_EQ(w.last().anchors.size(), 1u);

    // The marker leaves the picture: limited, the pose and the table stay.
    w.show(w.away);
    EXPECT_EQ(w.last().camera.trackingState, ARTrackingState::limited);
    EXPECT_EQ(w.last().camera.trackingStateReason, ARTrackingStateReason::markerNotVisible);
    EXPECT_TRUE(w.last().rawFeaturePoints.empty());
    EXPECT_EQ(w.last().anchors.size(), 1u);
    // The camera has turned away, yet the reported pose is still that of the last sighting.
    EXPECT_LT(poseError(w.onMarker.transform, w.last().camera.transform).metres, 0.01);
    w.show(w.onMarker);
    EXPECT_EQ(w.last().camera.trackingState, ARTrackingState::normal);
    EXPECT_TRUE(w.recorder.errors.empty());
}

TEST(WebcamARSessionTest, OddFramesAndALostCameraAreStatesNotCrashes) {
    Webcam w;
    w.show(w.onMarker);
    const std::size_t frames = w.recorder.frames.size();

    const WebcamFrame colour = frameOf(w.table, w.onMarker);
    // One byte a pixel and no padding. Green, the middle byte of each BGR pixel, stands in for the
    // brightness.
    WebcamFrame grey{colour.width, colour.height, 1, std::size_t(colour.width), {}};
    for (int y = 0; y < colour.height; ++y) {
        for (int x = 0; x < colour.width; ++x) {
            grey.bytes.push_back(colour.bytes[y * colour.bytesPerRow + x * 3 + 1]);
        }
    }
    // Each of these is wrong in one respect: the channel count, the picture size, rows of 100
    // bytes where 1920 are needed, or 1000 bytes where 640 * 4 * 480 are needed.
    WebcamFrame odd = grey;
    odd.channels = 2;
    WebcamFrame tiny{8, 8, 3, 24, std::vector<std::uint8_t>(8 * 24)};
    WebcamFrame shortRows{640, 480, 3, 100, std::vector<std::uint8_t>(640 * 480 * 3)};
    WebcamFrame truncated{640, 480, 4, 640 * 4, std::vector<std::uint8_t>(1000)};
    for (WebcamFrame *frame : {&odd, &tiny, &shortRows, &truncated}) {
        w.source->frames.push_back(*frame);
        w.session->step();
    }
    EXPECT_EQ(w.recorder.frames.size(), frames);
    // Four bad frames in a row give one error and no frame, so a camera with an unsupported format
    // does not flood the delegate.
    ASSERT_EQ(w.recorder.errors.size(), 1u);
    EXPECT_EQ(w.recorder.errors[0].code, ARSessionError::Code::unsupportedFrame);
    EXPECT_EQ(w.recorder.errors[0].message.find('\n'), std::string::npos);

    // A grey camera works, as a picture without colour.
    w.source->frames.push_back(grey);
    w.session->step();
    EXPECT_EQ(w.last().camera.trackingState, ARTrackingState::normal);
    // 128 is the neutral chroma value, the same that white gives in a colour picture.
    EXPECT_EQ(w.last().capturedImage.planes[1].bytes[0], 128);

    // Unplugged: a few failed reads, then one failure and "not available" until it is back.
    for (int i = 0; i < WebcamARSession::LOST_AFTER_FAILED_READS; ++i) {
        w.session->step();
    }
    ASSERT_EQ(w.recorder.errors.size(), 2u);
    EXPECT_EQ(w.recorder.errors[1].code, ARSessionError::Code::cameraLost);
    EXPECT_EQ(w.last().camera.trackingState, ARTrackingState::notAvailable);
    EXPECT_EQ(w.last().capturedImage.planeCount(), 0u);
    // The frame has no picture, but its resolution stays positive, so code that divides by it
    // still works.
    EXPECT_GT(w.last().camera.imageResolution.x, 0);
    w.source->available = false;
    w.session->step();
    EXPECT_EQ(w.last().camera.trackingState, ARTrackingState::notAvailable);
    // A single step is enough to reopen the camera, read the frame and track the marker again.
    // Recovery is not reported as an error, so the count stays at two.
    w.source->available = true;
    w.show(w.onMarker);
    EXPECT_EQ(w.last().camera.trackingState, ARTrackingState::normal);
    EXPECT_EQ(w.recorder.errors.size(), 2u);
}

TEST(WebcamARSessionTest, MissingDeviceOrCalibrationIsAnError) {
    const ARSessionResult missing = makeARSession("/dev/video-not-here");
    EXPECT_FALSE(missing.session);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code, ARSessionError::Code::cameraNotFound);
    EXPECT_EQ(missing.error->message, "No camera at /dev/video-not-here");
    // A bare number is short for a video device, so 97 becomes /dev/video97. The test relies on
    // the machine having no such device.
    EXPECT_EQ(makeARSession("97").error->message, "No camera at /dev/video97");

    // A file that is no camera at all.
    ARSessionOptions notACamera;
    notACamera.camera = "/dev/null";
    const ARSessionResult busy = makeARSession(notACamera);
    EXPECT_FALSE(busy.session);
    ASSERT_TRUE(busy.error);
    // The path exists but cannot serve as a camera, which is reported differently from a path that
    // is missing.
    EXPECT_EQ(busy.error->code, ARSessionError::Code::cameraBusy);
    // The camera is still /dev/null, which alone gives cameraBusy. Getting the calibration error
    // instead shows that it takes precedence over the camera's.
    notACamera.calibrationFile = "/nonexistent/calibration.yml";
    EXPECT_EQ(makeARSession(notACamera).error->code, ARSessionError::Code::unreadableCalibration);
}

} // namespace
} // namespace qz
