/*
 * Drives a complete map view in a headless GL ES context: frames, drawing on demand, snapshots,
 * touches, camera and delegate calls. The context and device are shared by the suite, while the
 * fixture builds a new view for each test and some tests replace it through makeView. Most tests
 * change something on the view, call update() to run a frame, and then read the result from the
 * camera, the map or the rendered image. Gestures go in as touch sequences with made-up
 * timestamps, so they do not depend on real time.
 */
#include "Platform/QZMapView.h"

#include "AR/ScriptedARSession.h"
#include "Camera/MapCamera.h"
#include "Camera/MapCameraAnimation.h"
#include "Camera/PanGestureHandler.h"
#include "Camera/PitchGestureHandler.h"
#include "Map.h"
#include "Platform/GPU/GPUContext.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPUView.h"
#include "Platform/Gestures/PinchGestureRecognizer.h"
#include "Platform/Gestures/RotationGestureRecognizer.h"
#include "Platform/Gestures/TwoFingerDragGestureRecognizer.h"
#include "Renderer/Entities/SphereMesh.h"
#include "Tiles/BlockedFetchOptions.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qz {
namespace {

using Touches = std::vector<GestureTouch>;

// Size in points. With the pixel scale of 1 used by the fixture it is also the size in pixels.
constexpr double WIDTH = 320;
constexpr double HEIGHT = 240;
const Vector2 CENTRE(WIDTH / 2, HEIGHT / 2);

// Moves nothing itself, so what a test sees follows only from the two flags.
class StubAnimation : public MapCameraAnimation {
public:
    StubAnimation(bool cancellable, bool overridesCameraUpdates)
        : cancellable_(cancellable), overrides_(overridesCameraUpdates) {}
    bool cancellable() const override { return cancellable_; }
    bool overridesCameraUpdates() const override { return overrides_; }
    void update(MapCamera &, double, double) override {}
    void willCancel(MapCamera &) override {}

private:
    bool cancellable_;
    bool overrides_;
};

// Writes the callbacks into one list so that their order can be checked. willUpdateCamera only
// records and leaves the matrices alone, which lets a test see whether the view sets them instead.
class RecordingDelegate : public QZMapDelegate {
public:
    std::vector<std::string> calls;
    // Only its address matters: it lets a test recognise the pointer handed back.
    int window = 0;

    void *presentingViewController(QZMapView *) override {
        calls.push_back("presentingViewController");
        return &window;
    }
    void willSelectMarker(const std::shared_ptr<Marker> &) override { calls.push_back("willSelectMarker"); }
    void didSelectMarker(const std::shared_ptr<Marker> &) override { calls.push_back("didSelectMarker"); }
    void willUpdateCamera(MapCamera &) override { calls.push_back("willUpdateCamera"); }
    void willRenderCamera(MapCamera &) override { calls.push_back("willRenderCamera"); }
    void mapViewDidLoad() override { calls.push_back("mapViewDidLoad"); }
};

// A real GL ES context for the suite; each test gets a fresh view and map.
class QZMapViewTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        context_ = EGLHeadlessContext::create(error);
        ASSERT_TRUE(context_) << error;
        // The device is built on the context that is current, so the context has to be created
        // first.
        device_ = GPUDevice::createWithCurrentContext();
        ASSERT_TRUE(device_);
    }
    static void TearDownTestSuite() {
        // Deferred work and the release of the device need the GL context, which is why the
        // context goes last.
        device_->performDeferredWork();
        device_.reset();
        context_.reset();
    }

    void SetUp() override { makeView(WIDTH, HEIGHT, 1); }
    void TearDown() override {
        mapView.reset();
        // Run after the view is gone, so that work put off during its destruction does not reach
        // the next test.
        device_->performDeferredWork();
    }

    void makeView(double width, double height, double pixelScale) {
        // Lets go of the old view before its successor is built, because tests also call this in
        // the middle of their run.
        mapView.reset();
        // The 1 by 1 size is only a start: the view sizes its target from width, height and scale.
        gpuView = std::make_shared<GPUView>(device_, 1, 1);
        // No tile requests leave the test.
        mapView = QZMapView::create(gpuView, width, height, pixelScale, blockedFetchOptions());
    }

    // Shared by the tests of the suite, since creating a context for each of them is not needed.
    static inline std::unique_ptr<EGLHeadlessContext> context_;
    static inline std::shared_ptr<GPUDevice> device_;
    std::shared_ptr<GPUView> gpuView;
    std::shared_ptr<QZMapView> mapView;
};

// Compares each pixel of four bytes with the first one. An image of one pixel, or none, counts as
// uniform.
bool isUniform(const Image &image) {
    for (std::size_t i = 4; i < image.pixels.size(); i += 4)
        if (!std::equal(image.pixels.begin(), image.pixels.begin() + 4, image.pixels.begin() + i))
            return false;
    return true;
}

TEST_F(QZMapViewTest, FirstFrameAndFrameAfterPauseAdvanceNoTime) {
    mapView->update();
    ASSERT_TRUE(mapView->camera().sceneState());
    // The first frame has no earlier one to measure from, so its step is 0.
    EXPECT_EQ(mapView->camera().sceneState()->deltaTime, 0) << "not the time since the clock's epoch";

    // The lower bound of 15 ms below leaves some room under the 20 ms slept.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    mapView->update();
    const double second = mapView->camera().sceneState()->deltaTime;
    EXPECT_GE(second, 0.015);
    EXPECT_LT(second, 3600.0) << "not the time since the clock's epoch";

    mapView->pauseRendering();
    const double pausedTimestamp = mapView->camera().sceneState()->currentTS;
    mapView->update();
    EXPECT_EQ(mapView->camera().sceneState()->currentTS, pausedTimestamp) << "a paused view runs no frame";
    mapView->resumeRendering();
    // The first frame after a pause starts over with a step of 0, so animations do not jump by the
    // length of the pause.
    mapView->update();
    EXPECT_EQ(mapView->camera().sceneState()->deltaTime, 0);
}

TEST_F(QZMapViewTest, DrawsOnlyWhenTheSceneNeedsIt) {
    int requests = 0;
    // With a handler set, update() asks the host to draw instead of drawing itself, so the map
    // stays dirty until draw() is called.
    mapView->setDrawRequestHandler([&] { ++requests; });
    mapView->update();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(mapView->map().needsRedraw()) << "the host draws later";
    EXPECT_FALSE(mapView->snapshot()) << "nothing drawn yet";

    ASSERT_TRUE(mapView->draw());
    // Drawing is what clears the flag, and the next update therefore makes no request.
    EXPECT_FALSE(mapView->map().needsRedraw());
    mapView->update();
    EXPECT_EQ(requests, 1) << "an idle globe asks for no draw";

    // Forces a frame although nothing in the scene has changed.
    mapView->markAsDirty();
    mapView->update();
    EXPECT_EQ(requests, 2);
}

TEST_F(QZMapViewTest, SnapshotIsTheLastFrameInPixels) {
    // 160 by 120 points at a scale of 2 give the 320 by 240 pixels expected below.
    makeView(160, 120, 2);
    EXPECT_FALSE(mapView->snapshot());
    mapView->camera().lookAt(LatLon(0, 0, 1.5 * EARTH_RADIUS));
    // No draw request handler is set here, so update() also draws and leaves a frame for the
    // snapshot.
    mapView->update();
    const auto image = mapView->snapshot();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 320);
    EXPECT_EQ(image->height, 240);
    // Rules out a frame that was merely cleared to one colour.
    EXPECT_FALSE(isUniform(*image));
}

TEST_F(QZMapViewTest, ResizeIsPickedUpAtTheNextFrame) {
    mapView->update();
    ASSERT_FALSE(mapView->map().needsRedraw());

    // The new bounds are in points. After the next frame the viewport reads 200 by 100, while the
    // snapshot has twice that in each direction.
    mapView->setBounds(Vector2(200, 100), 2);
    // The resize marks the map dirty at once, although the camera keeps its old viewport until a
    // frame runs.
    EXPECT_TRUE(mapView->map().needsRedraw());
    EXPECT_EQ(mapView->camera().frustum().viewportSize(), Vector2(WIDTH, HEIGHT))
        << "not before the next frame";

    mapView->update();
    EXPECT_EQ(mapView->camera().frustum().viewportSize(), Vector2(200, 100));
    EXPECT_NEAR(mapView->camera().frustum().aspectRatio(), 2.0, 1e-9);
    EXPECT_FALSE(mapView->map().needsRedraw());
    const auto image = mapView->snapshot();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 400);
    EXPECT_EQ(image->height, 200);
}

TEST_F(QZMapViewTest, MapPointForScreenPoint) {
    // High enough that the whole globe is in view and the corners of the screen look past it.
    mapView->camera().lookAt(LatLon(0, 0, 3 * EARTH_RADIUS));
    mapView->update();

    const auto centre = mapView->mapPointForScreenPoint(CENTRE);
    ASSERT_TRUE(centre);
    // The hit lies on the surface, at one earth radius from the origin.
    EXPECT_NEAR(centre->length(), EARTH_RADIUS, 1e-6);
    EXPECT_TRUE(approxEqual(centre->normalized(), Vector3(0, 0, 1))) << "lat 0, lon 0 is on +Z";

    // (320, 240) is the far edge itself, and (319, 0) lies just inside the right one.
    for (const Vector2 corner : {Vector2(0, 0), Vector2(WIDTH, HEIGHT), Vector2(WIDTH - 1, 0)}) {
        SCOPED_TRACE(testing::Message() << corner.x << ", " << corner.y);
        EXPECT_FALSE(mapView->mapPointForScreenPoint(corner)) << "outside the globe's silhouette";
    }
    // Fixes the conversion from metres to map units with one value.
    EXPECT_DOUBLE_EQ(QZMapView::scaledMeters(1000), 0.8);
}

// One touch sequence per gesture, and what it changes on the camera.
struct GestureCase {
    const char *name;
    std::function<void(QZMapView &)> perform;
    // Reduces the camera to the one number that this gesture should change.
    std::function<double(MapCamera &)> observe;
};

// Two touches on opposite sides of the centre, the angle in radians. aroundCentre(30, 0) puts them
// at (130, 120) and (190, 120), 60 points apart, and dy moves both by the same amount, with
// negative values going up. The ids 1 and 2 stay the same, so successive calls describe the same
// two fingers moving.
Touches aroundCentre(double halfSpan, double angle, double dy = 0) {
    const Vector2 offset(halfSpan * std::cos(angle), halfSpan * std::sin(angle));
    return {{1, CENTRE - offset + Vector2(0, dy)}, {2, CENTRE + offset + Vector2(0, dy)}};
}

void twoFingerSequence(QZMapView &view, const std::vector<Touches> &steps) {
    // Plays at 16 ms per step. Three steps begin at 1, move at 1.016 and 1.032, and end at 1.048
    // in the last position. The list must not be empty.
    double t = 1;
    view.touchesBegan(steps.front(), t);
    for (std::size_t i = 1; i < steps.size(); ++i)
        view.touchesMoved(steps[i], t += 0.016);
    view.touchesEnded(steps.back(), t + 0.016);
}

const GestureCase GESTURES[] = {
    {"pan",
     [](QZMapView &view) {
         // One finger, dragged 40 points to the right and 10 down.
         view.touchesBegan(Touches{{1, CENTRE}}, 1);
         view.touchesMoved(Touches{{1, CENTRE + Vector2(20, 0)}}, 1.016);
         view.touchesMoved(Touches{{1, CENTRE + Vector2(40, 10)}}, 1.032);
         view.touchesEnded(Touches{{1, CENTRE + Vector2(40, 10)}}, 1.048);
     },
     [](MapCamera &camera) {
         // The weight of 2 keeps equal and opposite changes of the two components from cancelling
         // out.
         return camera.transform()->rot().x + 2 * camera.transform()->rot().y;
     }},
    {"pinch",
     [](QZMapView &view) {
         // Only the distance between the fingers changes, from 60 to 120 points, while angle and
         // centre stay put.
         twoFingerSequence(view, {aroundCentre(30, 0), aroundCentre(45, 0), aroundCentre(60, 0)});
     },
     [](MapCamera &camera) {
         return camera.heightAboveEarth();
     }},
    {"rotation",
     [](QZMapView &view) {
         // The fingers turn by half a radian at a constant distance, so there is nothing for a
         // pinch to pick up.
         twoFingerSequence(view, {aroundCentre(40, 0), aroundCentre(40, 0.1), aroundCentre(40, 0.3),
                                  aroundCentre(40, 0.5)});
     },
     [](MapCamera &camera) {
         return camera.heading();
     }},
    {"pitch",
     [](QZMapView &view) {
         // Both fingers move up together by 100 points with distance and angle unchanged, which
         // sets the tilt apart from pinch and rotation.
         twoFingerSequence(view, {aroundCentre(30, 0), aroundCentre(30, 0, -10), aroundCentre(30, 0, -25),
                                  aroundCentre(30, 0, -40), aroundCentre(30, 0, -60),
                                  aroundCentre(30, 0, -80), aroundCentre(30, 0, -100)});
     },
     [](MapCamera &camera) {
         return camera.tilt();
     }},
};

TEST_F(QZMapViewTest, TouchesReachTheHandlersOnlyWhileGesturesAreEnabled) {
    for (const GestureCase &gesture : GESTURES) {
        for (const bool enabled : {false, true}) {
            SCOPED_TRACE(testing::Message() << gesture.name << (enabled ? " enabled" : " disabled"));
            // A new view for each round, so no camera position or half-finished gesture carries
            // over.
            makeView(WIDTH, HEIGHT, 1);
            mapView->setGesturesEnabled(enabled);
            // Runs one frame first, so the starting value is read from a camera that has been set
            // up.
            mapView->update();
            const double before = gesture.observe(mapView->camera());
            gesture.perform(*mapView);
            mapView->camera().setAnimation(nullptr); // momentum would move it later, not here
            const double after = gesture.observe(mapView->camera());
            if (enabled)
                EXPECT_GT(std::abs(after - before), 1e-3);
            else
                EXPECT_EQ(after, before);
        }
    }
    // The view left over from the loop is the one for the enabled pitch gesture, so this shows
    // that a drag with two fingers does not also start a pan.
    EXPECT_EQ(mapView->panGestureHandler().startTouchPosition(), Vector2()) << "the pan handler never ran";
}

TEST_F(QZMapViewTest, EnablingGesturesCancelsACancellableAnimation) {
    for (const bool cancellable : {true, false}) {
        SCOPED_TRACE(cancellable ? "cancellable" : "not cancellable");
        // Starts from the disabled state, so the call with true below is a real change.
        mapView->setGesturesEnabled(false);
        auto animation = std::make_shared<StubAnimation>(cancellable, false);
        mapView->camera().setAnimation(animation);
        mapView->setGesturesEnabled(false);
        EXPECT_EQ(mapView->camera().animation(), animation) << "disabling leaves it alone";
        mapView->setGesturesEnabled(true);
        // Only an animation that allows it is dropped. The other one stays in charge of the camera
        // even with gestures on.
        EXPECT_EQ(mapView->camera().animation() == nullptr, cancellable);
        EXPECT_TRUE(mapView->gesturesEnabled());
    }
}

TEST_F(QZMapViewTest, ATiltEndingWhileGesturesAreDisabledGivesPinchAndRotationBack) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "ended");
        makeView(WIDTH, HEIGHT, 1);
        mapView->update();
        TwoFingerDragGestureRecognizer &drag = mapView->pitchGestureRecognizer();
        // Drives the recogniser directly, without touches, so the tilt can be ended after the view
        // has stopped passing gestures on.
        drag.beginDirectGesture(CENTRE, 1);
        drag.updateDirect(CENTRE - Vector2(0, 40), 1.1);
        // While a tilt is under way, pinch and rotation are switched off. Without this state the
        // checks below would prove nothing.
        ASSERT_FALSE(mapView->pinchGestureRecognizer().isEnabled());
        // Disabled in the middle of the gesture: the end or the cancellation must still do its
        // tidying up, or pinch and rotation would stay off for good.
        mapView->setGesturesEnabled(false);
        if (cancel)
            drag.cancelDirectGesture(1.2);
        else
            drag.endDirectGesture(1.2);
        EXPECT_TRUE(mapView->pinchGestureRecognizer().isEnabled());
        EXPECT_TRUE(mapView->rotationGestureRecognizer().isEnabled());
        EXPECT_FALSE(mapView->pitchGestureHandler().isValid());
        EXPECT_FALSE(mapView->camera().animation()) << "no tilt momentum while gestures are off";
    }
}

TEST_F(QZMapViewTest, PitchDoesNotJoinAPinchUnderWay) {
    mapView->update();
    const double tilt = mapView->camera().tilt();
    // Spreading while moving up: the pinch starts first, so the drag may not begin.
    twoFingerSequence(*mapView, {aroundCentre(30, 0), aroundCentre(45, 0, -5), aroundCentre(55, 0, -25),
                                 aroundCentre(65, 0, -45), aroundCentre(75, 0, -65)});
    // Compared exactly, since even a small tilt would mean that the drag had begun.
    EXPECT_EQ(mapView->camera().tilt(), tilt);
}

TEST_F(QZMapViewTest, ForwardsDelegateCallsAndOrbitsWithoutADelegate) {
    MapCamera &camera = mapView->camera();
    // A plain translation stands in the view matrix as a marker: if it is still there after
    // updateMatrices(), nobody has written the orbit matrix.
    const Matrix4 sentinel = Matrix4::fromTranslation(Vector3(1, 2, 3));

    // No delegate: the view sets the orbit matrices unless the animation sets its own.
    struct Case {
        std::shared_ptr<MapCameraAnimation> animation;
        bool expectOrbit;
    };
    const Case cases[] = {{nullptr, true},
                          {std::make_shared<StubAnimation>(true, false), true},
                          {std::make_shared<StubAnimation>(true, true), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.animation ? (c.animation->overridesCameraUpdates() ? "overriding" : "plain") : "none");
        camera.setAnimation(c.animation);
        // Put back in each round, because the previous one may have overwritten it.
        camera.setViewMatrix(sentinel);
        camera.updateMatrices();
        EXPECT_EQ(camera.viewMatrix() != sentinel, c.expectOrbit);
    }
    // The last case leaves an overriding animation behind, which would hide what the delegate does
    // below.
    camera.setAnimation(nullptr);
    // Without a delegate there is nobody to name a controller, so the answer is null.
    EXPECT_EQ(mapView->presentingViewController(mapView.get()), nullptr);
    mapView->selectMarker(nullptr); // forwarded to nobody

    auto delegate = std::make_shared<RecordingDelegate>();
    // The view stays the map's delegate and passes the calls on to this one.
    mapView->setDelegate(delegate);
    EXPECT_EQ(mapView->map().delegate(), mapView) << "the view is the map's delegate";
    camera.setViewMatrix(sentinel);
    camera.updateMatrices();
    EXPECT_EQ(camera.viewMatrix(), sentinel) << "the delegate sets the matrices";
    EXPECT_EQ(mapView->presentingViewController(mapView.get()), &delegate->window);
    mapView->selectMarker(nullptr);
    mapView->willRenderCamera(camera);
    mapView->mapViewDidLoad();
    // updateMatrices() caused the first entry, and a single selectMarker() caused both the will
    // and the did call. The null marker is passed on as it is.
    const std::vector<std::string> expected = {"willUpdateCamera", "presentingViewController",
                                               "willSelectMarker", "didSelectMarker",
                                               "willRenderCamera", "mapViewDidLoad"};
    EXPECT_EQ(delegate->calls, expected);

    // Drops the only strong reference, so the view may not keep the delegate alive.
    delegate.reset();
    EXPECT_EQ(mapView->delegate(), nullptr) << "held weakly";
}

TEST_F(QZMapViewTest, PublicStatePassesThroughToTheMap) {
    mapView->setHideUnselectedMarkers(true);
    mapView->setShowSelectionHighlight(false);
    EXPECT_TRUE(mapView->map().hideUnselectedMarkers());
    EXPECT_FALSE(mapView->map().showSelectionHighlight());
    EXPECT_EQ(mapView->type(), MapType::Satellite);
    EXPECT_TRUE(mapView->gestureInertiaEnabled());
    mapView->setGestureInertiaEnabled(false);
    // The view's switch and the one in the handler are separate, and turning off the first leaves
    // the second as it was.
    EXPECT_TRUE(mapView->panGestureHandler().inertiaEnabled()) << "the handlers keep their own switch";

    // A scripted session takes the place of a real AR device.
    mapView->startAR(LatLon(10, 20), std::make_shared<ScriptedARSession>());
    EXPECT_TRUE(mapView->arActive());
    EXPECT_NE(mapView->arManager(), nullptr);
    mapView->stopAR();
    EXPECT_FALSE(mapView->arActive());

    mapView->addPersistentMesh("extra",
                               std::make_shared<SphereMesh>(mapView->map(), Vector3::zero(), 10, 4, 3));
    // The mesh is filed under its name, which is also what removal goes by.
    EXPECT_EQ(mapView->map().persistentMeshes().count("extra"), 1u);
    mapView->removePersistentMesh("extra");
    // An unknown name is ignored.
    mapView->removePersistentMesh("never added");
    EXPECT_EQ(mapView->map().persistentMeshes().count("extra"), 0u);
}

TEST(FrameworkResourcesTest, ReadsTheEngineBundle) {
    const auto bytes = frameworkImageData("grid", "png");
    ASSERT_TRUE(bytes);
    // A PNG file begins with a signature of eight bytes, the second of which is the letter P.
    ASSERT_GE(bytes->size(), 8u);
    EXPECT_EQ((*bytes)[1], 'P');
    const auto image = frameworkImage("grid");
    ASSERT_TRUE(image);
    EXPECT_GT(image->width, 0);
    // The name exists but not with this extension, and a missing resource gives an empty result
    // instead of an error.
    EXPECT_FALSE(frameworkImageData("grid", "nope"));
    EXPECT_FALSE(frameworkImage("no-such-image"));
}

} // namespace
} // namespace qz
