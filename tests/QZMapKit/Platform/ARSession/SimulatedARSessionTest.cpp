/*
 * Drives the simulated session mostly by hand, one step a frame, and checks what its delegate is
 * told: frames, tracking states, and anchors added, updated and removed. The tests share one
 * timeline: ten frames of limited tracking, six of scanning, and the table's plane with the
 * seventeenth. Later tests step to that point first, then remove anchors, run again, or interrupt.
 * The last test lets the session run on its own thread and drains the main queue to receive its
 * frames.
 */
#include "Platform/ARSession/SimulatedARSession.h"
#include "Platform/Dispatch/MainQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace qz {
namespace {

// Keeps what the session reports, in order of arrival. Holding shared pointers keeps old frames
// and removed anchors alive, so tests can compare them with later ones.
class Recorder : public ARSessionDelegate {
public:
    void sessionDidUpdate(ARSession &, const std::shared_ptr<const ARFrame> &frame) override {
        frames.push_back(frame);
    }
    void sessionDidAdd(ARSession &, const std::vector<std::shared_ptr<const ARAnchor>> &anchors) override {
        added.insert(added.end(), anchors.begin(), anchors.end());
    }
    void sessionDidUpdate(ARSession &, const std::vector<std::shared_ptr<const ARAnchor>> &anchors) override {
        // Counts anchors, not calls; one call may carry several.
        updated += anchors.size();
    }
    void sessionDidRemove(ARSession &, const std::vector<std::shared_ptr<const ARAnchor>> &anchors) override {
        removed.insert(removed.end(), anchors.begin(), anchors.end());
    }
    void sessionCameraDidChangeTrackingState(ARSession &, const ARCamera &camera) override {
        states.push_back(camera.trackingState);
    }
    void sessionWasInterrupted(ARSession &) override { ++interruptions; }
    void sessionInterruptionEnded(ARSession &) override { ++interruptionEnds; }

    std::vector<std::shared_ptr<const ARFrame>> frames;
    std::vector<std::shared_ptr<const ARAnchor>> added;
    std::vector<std::shared_ptr<const ARAnchor>> removed;
    std::size_t updated = 0;
    std::vector<ARTrackingState> states;
    int interruptions = 0;
    int interruptionEnds = 0;
};

// Small frames keep rendering cheap. The step counts in the tests depend on scanFrames: with 6,
// the plane comes on the seventh frame after scanning starts.
SimulatedARSession::Options smallManual() {
    SimulatedARSession::Options options;
    options.width = 160;
    options.height = 120;
    options.scanFrames = 6;
    options.manualStepping = true;
    return options;
}

// A running session with its recorder attached. The delegate is set before run(), so no callback
// can be missed, and frames then come only through step().
struct Stepped {
    SimulatedARSession session{smallManual()};
    Recorder recorder;
    Stepped() {
        session.setDelegate(&recorder);
        session.run({});
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            session.step();
        }
    }
};

// Returns the first plane among the frame's anchors, or null when there is none; the cast gives
// null for plain anchors that a host added. The pointer is borrowed and lives only as long as the
// anchor.
const ARPlaneAnchor *planeOf(const ARFrame &frame) {
    for (const auto &anchor : frame.anchors) {
        if (const auto *plane = dynamic_cast<const ARPlaneAnchor *>(anchor.get())) {
            return plane;
        }
    }
    return nullptr;
}

// Two separate sessions must agree exactly, not just closely. Equal timestamps mean they follow
// the steps taken and not a clock.
TEST(SimulatedARSessionTest, SameFramesEveryRun) {
    Stepped a;
    Stepped b;
    a.step(12);
    b.step(12);
    ASSERT_EQ(a.recorder.frames.size(), 12u);
    ASSERT_EQ(b.recorder.frames.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        const ARFrame &fa = *a.recorder.frames[i];
        const ARFrame &fb = *b.recorder.frames[i];
        EXPECT_EQ(fa.timestamp, fb.timestamp);
        EXPECT_EQ(fa.camera.transform, fb.camera.transform);
        EXPECT_EQ(fa.capturedImage.planes[0].bytes, fb.capturedImage.planes[0].bytes);
        EXPECT_EQ(fa.capturedImage.planes[1].bytes, fb.capturedImage.planes[1].bytes);
        EXPECT_EQ(fa.rawFeaturePoints, fb.rawFeaturePoints);
    }
    // The camera moves, and the picture with it.
    EXPECT_NE(a.recorder.frames[0]->camera.transform, a.recorder.frames[11]->camera.transform);
    EXPECT_NE(a.recorder.frames[0]->capturedImage.planes[0].bytes,
              a.recorder.frames[11]->capturedImage.planes[0].bytes);
    const ARFrame &last = *a.recorder.frames.back();
    EXPECT_EQ(last.capturedImage.width(), 160);
    // Chroma has half the width of the picture: 160 / 2 = 80.
    EXPECT_EQ(last.capturedImage.planes[1].width, 80);
    EXPECT_EQ(last.camera.imageResolution, Vector2(160, 120));
}

TEST(SimulatedARSessionTest, ScanFindsTheTableThenHitTestsLandOnIt) {
    Stepped s;
    // Ten frames give a single entry in states, because the delegate is told of changes and not of
    // each frame.
    s.step(10);
    // Initialising: limited tracking, no points, no plane.
    EXPECT_EQ(s.recorder.states, std::vector<ARTrackingState>{ARTrackingState::limited});
    EXPECT_TRUE(s.recorder.frames.back()->rawFeaturePoints.empty());
    EXPECT_TRUE(s.recorder.added.empty());

    s.step(6);
    EXPECT_EQ(s.recorder.states.back(), ARTrackingState::normal);
    EXPECT_FALSE(s.recorder.frames.back()->rawFeaturePoints.empty());
    EXPECT_TRUE(s.recorder.added.empty());
    for (const Vector3 &point : s.recorder.frames.back()->rawFeaturePoints) {
        EXPECT_EQ(point.y, 0);
    }

    // Frame 17, after 10 limited and 6 scanning ones. The delegate gets the very anchor object
    // that the frame holds, which is why pointers are compared here.
    s.step(1);
    ASSERT_EQ(s.recorder.added.size(), 1u);
    const auto *plane = dynamic_cast<const ARPlaneAnchor *>(s.recorder.added[0].get());
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(planeOf(*s.recorder.frames.back()), plane);

    // The plane grows over another scan: updates, never a second plane.
    s.step(10);
    EXPECT_EQ(s.recorder.added.size(), 1u);
    // Ten more frames bring only six updates, one for each of the scanFrames: once the plane
    // covers the table's full width it stops growing and no longer counts as changed.
    EXPECT_EQ(s.recorder.updated, 6u);
    const ARFrame &frame = *s.session.currentFrame();
    const ARPlaneAnchor *grown = planeOf(frame);
    ASSERT_NE(grown, nullptr);
    // An update hands over a plane under the same identifier, so compare identifiers and not
    // pointers once it has grown.
    EXPECT_EQ(grown->identifier(), plane->identifier());
    EXPECT_NEAR(grown->extent().x, SimulatedTabletop::TABLE_WIDTH, 1e-9);

    // The image centre looks at the camera path's aim on the table.
    const auto hits = frame.hitTest({0.5, 0.5}, ARHitTestResultType::existingPlaneUsingExtent);
    ASSERT_EQ(hits.size(), 1u);
    // The translation of a transform is in m41 to m43.
    const Vector3 hit{hits[0].worldTransform.m41, hits[0].worldTransform.m42, hits[0].worldTransform.m43};
    const Vector3 eye = frame.camera.transform * Vector3::zero();
    // The camera looks along its negative z axis, which is the negated third column of its
    // transform.
    const Vector3 forward{-frame.camera.transform.m31, -frame.camera.transform.m32,
                          -frame.camera.transform.m33};
    EXPECT_NEAR(hit.y, 0, 1e-9);
    // The ray meets the table where its height reaches zero, at -eye.y / forward.y. An eye at 0.4
    // with forward.y of -0.8 gives 0.5 along the ray. The hit test must find the same point.
    EXPECT_NEAR((eye + forward * (-eye.y / forward.y) - hit).length(), 0, 1e-9);
    EXPECT_NEAR(hits[0].distance, (hit - eye).length(), 1e-9);
    EXPECT_EQ(hits[0].anchor->identifier(), plane->identifier());
    // The top corner looks beyond the table's edge: only the unbounded plane is hit there.
    EXPECT_TRUE(frame.hitTest({0, 0}, ARHitTestResultType::existingPlaneUsingExtent).empty());
    const auto beyond = frame.hitTest({0, 0}, ARHitTestResultType::existingPlaneUsingExtent |
                                                  ARHitTestResultType::existingPlane);
    // Both types are asked for, but the bounded one misses here, so one hit remains and its type
    // tells which test found it.
    ASSERT_EQ(beyond.size(), 1u);
    EXPECT_EQ(beyond[0].type, ARHitTestResultType::existingPlane);
}

TEST(SimulatedARSessionTest, RemovedPlaneIsFoundAgainAfterANewScan) {
    Stepped s;
    s.step(17);
    ASSERT_EQ(s.recorder.added.size(), 1u);
    const auto first = s.recorder.added[0];
    // A plain anchor of the host's own, at the same place as the plane. It is reported to the
    // delegate as the same object once the session steps, and is listed next to the plane.
    const auto hostAnchor = std::make_shared<const ARAnchor>(first->transform());
    s.session.add(hostAnchor);
    s.step(1);
    ASSERT_EQ(s.recorder.added.size(), 2u);
    EXPECT_EQ(s.recorder.added[1], hostAnchor);
    EXPECT_EQ(s.session.currentFrame()->anchors.size(), 2u);

    // As a reset does: remove every anchor of the current frame.
    for (const auto &anchor : s.session.currentFrame()->anchors) {
        s.session.remove(*anchor);
    }
    s.step(1);
    EXPECT_EQ(s.recorder.removed.size(), 2u);
    EXPECT_TRUE(s.session.currentFrame()->anchors.empty());
    // Tracking is not reset, so the ten limited frames are not repeated. The step that reported
    // the removal and these five make the six scanning frames; the next one brings a plane, just
    // as frame 17 did.
    s.step(5);
    EXPECT_EQ(s.recorder.added.size(), 2u);
    s.step(1);
    ASSERT_EQ(s.recorder.added.size(), 3u);
    // The table is found as a new anchor, so anything keyed to the old identifier does not carry
    // over.
    EXPECT_NE(s.recorder.added[2]->identifier(), first->identifier());
    EXPECT_TRUE(dynamic_cast<const ARPlaneAnchor *>(s.recorder.added[2].get()));
}

TEST(SimulatedARSessionTest, RunningAgainWithoutAnchorsStartsTheScanOver) {
    Stepped s;
    s.step(17);
    ASSERT_EQ(s.recorder.added.size(), 1u);
    // With tracking reset as well, the whole timeline repeats: the 1 + 16 steps below add up to
    // the 17 frames a fresh session needs.
    s.session.run({}, ARSessionRunOptions::removeExistingAnchors | ARSessionRunOptions::resetTracking);
    s.step(1);
    EXPECT_EQ(s.recorder.removed.size(), 1u);
    EXPECT_TRUE(s.session.currentFrame()->anchors.empty());
    EXPECT_EQ(s.recorder.states.back(), ARTrackingState::limited);
    s.step(16);
    ASSERT_EQ(s.recorder.added.size(), 2u);
    EXPECT_NE(s.recorder.added[1]->identifier(), s.recorder.added[0]->identifier());
}

TEST(SimulatedARSessionTest, InterruptionStopsFramesAndRestartsTracking) {
    Stepped s;
    s.step(17);
    s.session.simulateInterruption(true);
    // The delegate hears of the interruption during the call itself, without a step.
    EXPECT_EQ(s.recorder.interruptions, 1);
    const std::size_t frames = s.recorder.frames.size();
    s.step(3);
    EXPECT_EQ(s.recorder.frames.size(), frames);
    s.session.simulateInterruption(false);
    EXPECT_EQ(s.recorder.interruptionEnds, 1);
    s.step(1);
    EXPECT_EQ(s.recorder.states.back(), ARTrackingState::limited);

    // Paused: nothing more.
    s.session.pause();
    s.step(1);
    // The one extra frame is from the step after the interruption ended; the step while paused
    // added none.
    EXPECT_EQ(s.recorder.frames.size(), frames + 1);
}

// On its own thread the session hands frames to the main queue.
TEST(SimulatedARSessionTest, ThreadDeliversOnTheMainQueue) {
    SimulatedARSession::Options options = smallManual();
    options.manualStepping = false;
    // A frame every 5 ms, so the three waited for below take little time.
    options.framesPerSecond = 200;
    auto session = makeARSession("simulated").session;
    ASSERT_TRUE(session);
    EXPECT_EQ(session->cameraName(), "simulated");
    {
        SimulatedARSession threaded(options);
        Recorder recorder;
        threaded.setDelegate(&recorder);
        threaded.run({});
        while (recorder.frames.size() < 3) {
            // Callbacks run inside drain(), on this thread, so the recorder needs no lock. Waiting
            // first avoids spinning while the queue is empty.
            MainQueue::shared().waitForWork(std::chrono::seconds(10));
            MainQueue::shared().drain();
        }
        threaded.pause();
        // A frame may have been queued before the pause took hold. The first drain delivers it;
        // after that the count must stand still.
        MainQueue::shared().drain();
        const std::size_t frames = recorder.frames.size();
        MainQueue::shared().drain();
        EXPECT_EQ(recorder.frames.size(), frames);
        // Frames arrive in order, none twice.
        for (std::size_t i = 1; i < recorder.frames.size(); ++i) {
            EXPECT_GT(recorder.frames[i]->timestamp, recorder.frames[i - 1]->timestamp);
        }
        // The session is started again so that the end of the scope destroys it while it is
        // running, possibly with a frame still queued.
        threaded.run({});
    }
    // A frame still queued for a session that is gone does nothing.
    MainQueue::shared().drain();
    EXPECT_FALSE(makeARSession("/dev/nothing-here").session);
}

} // namespace
} // namespace qz
