/*
 * Checks the map's frame loop and the state around it: redraw requests, camera updates, selection,
 * resizing and the sun. Camera changes and new bounds are noted when they are made and picked up
 * by the next update(), which calls the delegate only when the camera matrices need a rebuild. A
 * selection made on the main thread takes effect at once, while one from another thread waits in
 * the main queue until it is drained. The delegate logs selection calls in order and counts camera
 * updates, and the tests read both.
 */
#include "Map.h"

#include "MapType.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/QZMapDelegate.h"
#include "Renderer/Model/Marker.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace qz {
namespace {

struct RecordingDelegate : QZMapDelegate {
    std::vector<std::string> calls;
    int cameraUpdates = 0;

    static std::string name(const std::shared_ptr<Marker> &marker) {
        // A null marker becomes "none", so that selecting from nothing and clearing the selection
        // can be written in the expected lists.
        return marker ? marker->identifier() : "none";
    }
    void willSelectMarker(const std::shared_ptr<Marker> &marker) override {
        calls.push_back("will " + name(marker));
    }
    void didSelectMarker(const std::shared_ptr<Marker> &marker) override {
        calls.push_back("did " + name(marker));
    }
    void willUpdateCamera(MapCamera &camera) override {
        ++cameraUpdates;
        // With a delegate present the view is the delegate's to build, so it applies the orbit
        // matrices itself.
        camera.applyOrbitMatrices();
    }
};

struct MapFixture : testing::Test {
    // Declared before the map, which is built from it. Members are destroyed in reverse order, so
    // the delegate also outlives the map.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    Map map{delegate, 640, 480};
};

TEST_F(MapFixture, StartsWithTheDocumentedState) {
    EXPECT_TRUE(map.needsRedraw());
    EXPECT_EQ(map.type(), MapType::Satellite);
    EXPECT_FALSE(map.isTerrainEnabled());
    EXPECT_FALSE(map.isDynamicSunEnabled());
    EXPECT_FALSE(map.isWireframeModeEnabled());
    EXPECT_TRUE(map.showSelectionHighlight());
    EXPECT_FALSE(map.hideUnselectedMarkers());
    EXPECT_EQ(map.camera().frustum().viewportSize(), Vector2(640, 480));
    EXPECT_EQ(mapTypeFromRawValue(0), MapType::Satellite);
    EXPECT_EQ(mapTypeFromRawValue(1), std::nullopt);
}

TEST_F(MapFixture, FramesRunWithoutDrawRequests) {
    map.update(1.0 / 30);
    // A new map already wants its matrices built, so the first frame calls the delegate without
    // any request.
    EXPECT_EQ(delegate->cameraUpdates, 1);
    map.setNeedsRedraw(false);
    for (int i = 0; i < 5; ++i)
        map.update(1.0 / 30);
    // The scene keeps updating, but nothing asked for a draw or a matrix rebuild.
    EXPECT_FALSE(map.needsRedraw());
    EXPECT_EQ(delegate->cameraUpdates, 1);
    EXPECT_EQ(map.camera().sceneState()->deltaTime, 1.0 / 30);

    // Passing false asks for a draw only; passing true also asks for a matrix rebuild, and that is
    // what reaches the delegate.
    map.markAsDirty(false);
    EXPECT_TRUE(map.needsRedraw());
    map.update(1.0 / 30);
    EXPECT_EQ(delegate->cameraUpdates, 1);
    map.markAsDirty(true);
    map.update(1.0 / 30);
    EXPECT_EQ(delegate->cameraUpdates, 2);
}

// Another thread never waits for the main thread (which may itself be waiting for that thread at
// shutdown): its requests are flags for the next frame, its selection one main-queue block.
TEST_F(MapFixture, OtherThreadsNeverWaitForTheMainThread) {
    map.update(1.0 / 30);
    // Cleared so that the flag seen after the join can only come from the other thread.
    map.setNeedsRedraw(false);
    auto marker = std::make_shared<Marker>(map, ModelSet{}, "a", LatLon(1, 2));
    // Joined while the main queue is not served: a request that waited for it would hang here.
    std::thread([this, marker] {
        map.markAsDirty(true);
        map.setSelectedMarker(marker);
    }).join();
    EXPECT_TRUE(map.needsRedraw());
    EXPECT_EQ(map.selectedMarker(), nullptr) << "selected on the main thread, not yet";
    MainQueue::shared().drain();
    EXPECT_EQ(map.selectedMarker(), marker);
    EXPECT_TRUE(marker->selected());
    // The "will" call names the outgoing selection and the "did" call the incoming one.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will none", "did a"}));
    const int updates = delegate->cameraUpdates;
    map.update(1.0 / 30);
    EXPECT_EQ(delegate->cameraUpdates, updates + 1) << "the camera change is picked up by the next frame";
}

TEST(MapLifetimeTest, ASelectionPostedForAMapThatIsGoneDoesNothing) {
    // The delegate outlives the map here, so an empty list means that the queued selection did
    // nothing, not that nobody was left to record it.
    auto delegate = std::make_shared<RecordingDelegate>();
    {
        Map map(delegate, 640, 480);
        std::thread([&map] {
            map.setSelectedMarker(std::make_shared<Marker>(map, ModelSet{}, "a", LatLon(1, 2)));
        }).join();
    }
    MainQueue::shared().drain();
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(MapFixture, SelectionSequence) {
    auto a = std::make_shared<Marker>(map, ModelSet{}, "a", LatLon(1, 2));
    auto b = std::make_shared<Marker>(map, ModelSet{}, "b", LatLon(3, 4));
    map.setSelectedMarker(a);
    map.setNeedsRedraw(false);
    map.setSelectedMarker(a);
    EXPECT_TRUE(map.needsRedraw()) << "reselecting still redraws";
    EXPECT_TRUE(a->selected());
    map.setSelectedMarker(b);
    EXPECT_FALSE(a->selected());
    EXPECT_TRUE(b->selected());
    map.setSelectedMarker(nullptr);
    EXPECT_FALSE(b->selected());
    EXPECT_EQ(map.selectedMarker(), nullptr);
    // Four selections, each giving one pair: none to a, a to a, a to b, b to none. Reselecting a
    // marker reports it as both outgoing and incoming.
    const std::vector<std::string> expected = {"will none", "did a", "will a", "did a",
                                               "will a",    "did b", "will b", "did none"};
    EXPECT_EQ(delegate->calls, expected);
}

TEST_F(MapFixture, ResizeIsPickedUpAtTheNextFrame) {
    map.update(0);
    map.setBounds(Vector2(300, 900));
    EXPECT_EQ(map.camera().frustum().viewportSize(), Vector2(640, 480));
    map.update(0);
    EXPECT_EQ(map.camera().frustum().viewportSize(), Vector2(300, 900));
    EXPECT_DOUBLE_EQ(map.camera().frustum().aspectRatio(), 300.0 / 900.0);
    // The vertical field of view stays at 60 degrees even in a tall viewport; only the aspect
    // ratio follows the new size.
    EXPECT_DOUBLE_EQ(map.camera().frustum().fovY(), 60 * DEG2RAD);
}

TEST_F(MapFixture, SunSitsBehindTheViewerOrAtTheSubsolarPoint) {
    map.camera().lookAt(LatLon(20, 30, 2000));
    map.update(0);
    // With the dynamic sun off, the sun lies on the ray from the globe's centre through the eye, 4
    // earth radii out, so the side facing the viewer is lit.
    const Vector3 behindViewer = map.camera().eye().normalized();
    EXPECT_TRUE(approxEqual(map.sun().direction(), behindViewer));
    EXPECT_TRUE(approxEqual(map.sun().position(), behindViewer * (4 * EARTH_RADIUS)));

    map.setDynamicSunEnabled(true);
    map.update(0);
    // These checks do not depend on where the sun is at the moment: unit length, fixed distance
    // and a bounded latitude. The y axis runs through the poles, so asin(y) of the unit direction
    // is the latitude.
    EXPECT_NEAR(map.sun().direction().length(), 1, 1e-12);
    EXPECT_NEAR(map.sun().position().length(), 4 * EARTH_RADIUS, 1e-6);
    // The sub-solar latitude never leaves the tropics.
    EXPECT_LE(std::abs(std::asin(map.sun().direction().y)) * RAD2DEG, 23.5);
}

TEST(MapWithoutDelegateTest, FallsBackToTheOrbitView) {
    // The delegate pointer is empty, so update() has to build the orbit view itself for the camera
    // to end up over the lookAt() target.
    Map map({}, 400, 400);
    map.camera().lookAt(LatLon(10, 20, 1000));
    map.update(0);
    const LatLon centre = map.camera().cartographicPosition();
    EXPECT_NEAR(centre.lat(), 10, 1e-6);
    EXPECT_NEAR(centre.lon(), 20, 1e-6);
}

} // namespace
} // namespace qz
