/*
 * Drives the AR table through a scripted session instead of a real camera. A test starts AR over a
 * place, feeds frames of points, planes and camera states, and advances the map after each, then
 * looks at the manager, at its recorded draws or at what the delegate was told. The tests follow
 * the table from scanning through placement, taps and interruptions to leaving AR, where the
 * globe's camera must return unchanged. Placement takes a frame with a plane, and the tests then
 * send another for the anchor to join.
 */
#include "AR/ARManager.h"

#include "AR/ARMapTileMesh.h"
#include "AR/ARPointCloudMesh.h"
#include "AR/ScriptedARSession.h"
#include "Camera/MapCamera.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/GPU/RecordingRenderCommandEncoder.h"
#include "Renderer/GPUMapFixture.h"
#include "Renderer/Model/Marker.h"
#include "Renderer/Model/MarkerManager.h"

#include <algorithm>

namespace qz {
namespace {

// Keeps counts and full lists rather than the last value, so that a test can tell a call with null
// or an empty status from no call at all.
struct RecordingDelegate : ARManagerDelegate {
    int placements = 0;
    int resets = 0;
    std::vector<std::shared_ptr<Marker>> selections;
    std::vector<std::optional<std::string>> statuses;

    void didPlaceMap() override { ++placements; }
    void didSelectMarker(const std::shared_ptr<Marker> &marker) override { selections.push_back(marker); }
    void didResetSession() override { ++resets; }
    void sessionStatusDidChange(const std::optional<std::string> &status) override {
        statuses.push_back(status);
    }
};

const LatLon HEATHROW(51.47, -0.46);

// Holds what has to outlive a single step: the session that frame() feeds, the delegate, and the
// markers to take out again at the end.
class ARManagerTest : public GPUMapFixture {
protected:
    // Runs even after a failed assertion has cut a test short, so neither AR nor test aircraft
    // reach the next test. A test may have stopped AR already, as stopping it twice does nothing.
    void TearDown() override {
        map().stopAR();
        map().markerManager().removeMarkers(added_, true);
    }

    // The returned manager belongs to the map and is gone after stopAR(), so the reference must
    // not be used beyond that. The delegate is set after the start and records only what follows.
    ARManager &start(const LatLon &target = HEATHROW) {
        session_ = std::make_shared<ScriptedARSession>();
        map().startAR(target, session_);
        ARManager &manager = *map().arManager();
        manager.setDelegate(delegate_);
        return manager;
    }

    // A frame from the session, then the map's frame.
    void frame(std::vector<Vector3> points = {}, std::vector<ARCapture::Plane> planes = {},
               ARCamera camera = ScriptedARSession::camera()) {
        // The session's frame has to be in place before the update, or the map would advance
        // without it.
        session_->show(std::move(points), std::move(planes), camera);
        map().update(1.0 / 30);
    }

    // Distances are given in miles and heights in feet, and converted to metres: 5 miles become
    // 8046.72 m and 10000 ft become 3048 m. Every aircraft lies on the same bearing, so only
    // distance and height set them apart.
    std::shared_ptr<Marker> addAircraft(const std::string &identifier, double miles, double feet) {
        const LatLon at = HEATHROW.coordinateWithHeadingAndDistanceFrom(1.0, miles * 1609.344);
        auto marker = std::make_shared<Marker>(map(), ModelSet(), identifier,
                                               LatLon(at.lat(), at.lon(), feet * 0.3048));
        map().markerManager().addMarkers({marker});
        // TearDown removes just the markers listed here.
        added_.push_back(marker);
        return marker;
    }

    // The order is that of the manager's own container, and the tests compare against alphabetical
    // lists.
    std::vector<std::string> arMarkerIdentifiers() {
        std::vector<std::string> identifiers;
        for (const auto &[identifier, marker] : map().arManager()->markers())
            identifiers.push_back(identifier);
        return identifiers;
    }

    std::shared_ptr<ScriptedARSession> session_;
    std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
    std::vector<std::shared_ptr<Marker>> added_;
};

TEST_F(ARManagerTest, BuildsASevenBySevenTableAroundTheChosenTile) {
    ARManager &manager = start();
    const MapTileCoord centre = ARProjection::latLonToTileCoord(HEATHROW, 11);
    const auto &tiles = manager.mapTiles();
    ASSERT_EQ(tiles.size(), 49u);
    // Tiles are stored row by row from the north-west, so the index is row * 7 + column; the
    // centre, row 3 and column 3, is 3 * 7 + 3 = 24.
    EXPECT_EQ(tiles.front()->coord(), MapTileCoord(centre.x() - 3, centre.y() - 3, 11));
    EXPECT_EQ(tiles[24]->coord(), centre);
    EXPECT_EQ(tiles.back()->coord(), MapTileCoord(centre.x() + 3, centre.y() + 3, 11));
    // Rows run south with growing z, columns east with growing x.
    const struct {
        std::size_t index;
        double x, z;
    } placements[] = {{0, -0.6, -0.6}, {1, -0.4, -0.6}, {7, -0.6, -0.4}, {24, 0, 0}, {48, 0.6, 0.6}};
    // Tiles are 0.2 apart with the centre at zero: index 7 is row 1, column 0, which gives x = -3
    // * 0.2 = -0.6 and z = -2 * 0.2 = -0.4.
    for (const auto &p : placements) {
        const Matrix4 &m = tiles[p.index]->localMatrix();
        EXPECT_NEAR(m.m41, p.x, 1e-12) << p.index;
        EXPECT_NEAR(m.m42, 0, 1e-12) << p.index;
        EXPECT_NEAR(m.m43, p.z, 1e-12) << p.index;
    }
    // The centre tile spans -0.1 … +0.1 of the fitted projection.
    const auto corners = centre.corners(manager.projection());
    EXPECT_NEAR(manager.projection().latLonToWorldPosition(corners[0]).x, -0.1, 1e-9);
    EXPECT_NEAR(manager.projection().latLonToWorldPosition(corners[2]).z, 0.1, 1e-9);
    EXPECT_DOUBLE_EQ(manager.sceneScale(), 0.5);
    // Without a tile service no tile can be fetched, and none waits for one.
    EXPECT_FALSE(tiles[24]->isFetchingRasterTileImagery());
}

// Before a plane: the camera image and at most 150 dots. The first plane anchors the table once;
// later planes move nothing.
TEST_F(ARManagerTest, PointsUntilTheFirstPlaneThenTheTable) {
    ARManager &manager = start();
    // More points than the limit of 150, so that the cut is really exercised.
    frame(std::vector<Vector3>(400, Vector3(0.1, 0, 0.1)));
    EXPECT_FALSE(manager.isPlaced());
    EXPECT_EQ(manager.pointCloudMesh()->numPoints(), 150u);
    RecordingRenderCommandEncoder scanning;
    manager.render(scanning);
    // Exactly two draws, the camera image first so that the dots lie over it; nothing of the table
    // is drawn yet.
    ASSERT_EQ(scanning.draws.size(), 2u);
    EXPECT_EQ(scanning.draws[0].pipeline, "AR Camera Preview");
    EXPECT_EQ(scanning.draws[1].pipeline, "AR Point");
    EXPECT_EQ(scanning.draws[1].count, 150u);

    ARCapture::Plane table = ScriptedARSession::table();
    // The plane is shifted and also turned by 0.4 about the vertical axis. The anchor is later
    // expected to carry the shift alone, so a turn that leaked through would show.
    table.transform = Matrix4::fromTranslation(Vector3(0.1, -0.02, -0.2)) *
                      Matrix4::fromQuaternion(Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0.4)));
    frame({}, {table});
    EXPECT_TRUE(manager.isPlaced());
    EXPECT_EQ(delegate_->placements, 1);
    // The placement anchor joins the session's next frame; the map lies level at its position.
    frame({}, {table, ScriptedARSession::table(2)});
    EXPECT_EQ(delegate_->placements, 1);
    EXPECT_TRUE(manager.anchorMatrix() == Matrix4::fromTranslation(Vector3(0.1, -0.02, -0.2)));
    // The anchor is kept apart from the tiles: their model matrices stay relative to the table
    // even though it stands away from the origin.
    EXPECT_TRUE(manager.mapTiles()[1]->modelMatrix() == manager.mapTiles()[1]->localMatrix());

    // The view's centre looks at the table's middle; its top edge past the detected extent.
    const auto hit = manager.hitTest(Vector2(160, 120));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->worldTransform.m41, 0, 1e-9);
    EXPECT_NEAR(hit->worldTransform.m43, 0, 1e-9);
    EXPECT_FALSE(manager.hitTest(Vector2(160, 0)));

    RecordingRenderCommandEncoder placed;
    // A new recorder, so the dots drawn while scanning cannot be mistaken for draws made after
    // placement.
    manager.render(placed);
    EXPECT_TRUE(std::none_of(placed.draws.begin(), placed.draws.end(),
                             [](const auto &draw) { return draw.pipeline == "AR Point"; }));
}

TEST_F(ARManagerTest, TapsSelectOnlyOnceTheTableIsPlaced) {
    ARManager &manager = start();
    frame();
    manager.handleTap(Vector2(160, 120));
    // Before placement a tap is ignored altogether; the delegate is not even told of an empty
    // selection.
    EXPECT_TRUE(delegate_->selections.empty());
    frame({}, {ScriptedARSession::table()});
    frame();
    // Nothing under the corner: the selection is cleared.
    manager.handleTap(Vector2(2, 2));
    ASSERT_EQ(delegate_->selections.size(), 1u);
    EXPECT_EQ(delegate_->selections[0], nullptr);
}

// Aircraft on the table are a few points long: a click beside one still takes it, one further
// away takes none.
TEST_F(ARManagerTest, AClickBesideASmallAircraftSelectsIt) {
    ARManager &manager = start();
    auto aircraft = addAircraft("small", 5, 10000);
    frame({}, {ScriptedARSession::table()});
    frame();
    // Where the aircraft is drawn, in points of the view.
    const Vector4 clip = manager.projectionMatrix() * manager.modelViewMatrix() *
                         Vector4(manager.markers().at("small").boundingSphere().center, 1);
    const Vector2 &viewport = map().camera().frustum().viewportSize();
    const Vector2 drawn((clip.x / clip.w + 1) / 2 * viewport.x, (1 - clip.y / clip.w) / 2 * viewport.y);
    // An aircraft outside the view would make the clicks below meaningless, so the test ends here
    // in that case.
    ASSERT_TRUE(drawn.x > 0 && drawn.y > 0 && drawn.x < viewport.x && drawn.y < viewport.y);

    const struct {
        Vector2 offset;
        bool selects;
    } clicks[] = {{{0, 0}, true}, {{12, 0}, true}, {{-8, 15}, true}, {{0, -25}, false}, {{30, 0}, false}};
    for (const auto &click : clicks) {
        manager.handleTap(drawn + click.offset);
        // back() on an empty list is undefined, so this has to stop the test rather than merely
        // note a failure.
        ASSERT_FALSE(delegate_->selections.empty());
        EXPECT_EQ(delegate_->selections.back(), click.selects ? aircraft : nullptr)
            << click.offset.x << ", " << click.offset.y;
    }
}

TEST_F(ARManagerTest, AnInterruptionStartsTheScanAgain) {
    ARManager &manager = start();
    frame({}, {ScriptedARSession::table()});
    // The extra point gives the cloud something to lose, so that the zero expected after the
    // interruption means it was cleared.
    frame({Vector3(0, 0, 0)}, {ScriptedARSession::table()});
    ASSERT_TRUE(manager.isPlaced());

    session_->interrupt();
    // Runs what is waiting on the main queue, so that work queued by the interruption is finished
    // before the results are read.
    MainQueue::shared().drain();
    EXPECT_EQ(delegate_->resets, 1);
    EXPECT_FALSE(manager.isPlaced());
    EXPECT_EQ(manager.pointCloudMesh()->numPoints(), 0u);
    // The removed plane is found anew after it went out of sight, and places the map again.
    frame({}, {});
    frame({}, {ScriptedARSession::table()});
    EXPECT_TRUE(manager.isPlaced());
    // The count runs over the whole test: one placement before the interruption and one after it.
    EXPECT_EQ(delegate_->placements, 2);

    // A failure resets the session just as an interruption does, and its message becomes the
    // status text.
    session_->fail({ARSessionError::Code::cameraLost, "The camera was disconnected"});
    MainQueue::shared().drain();
    EXPECT_EQ(delegate_->resets, 2);
    EXPECT_EQ(manager.sessionStatus(), "The camera was disconnected");
}

// Aircraft within 25 miles join the table once above 300 ft and stay while near, even lower.
TEST_F(ARManagerTest, TheTableShowsTheAircraftWithin25Miles) {
    start();
    // The four aircraft stand on either side of each limit: 250 and 400 ft around the 300 ft
    // needed to join, 24 and 26 miles around the 25 mile radius.
    addAircraft("low", 10, 250);
    auto descending = addAircraft("descending", 10, 400);
    auto leaving = addAircraft("leaving", 24, 10000);
    addAircraft("far", 26, 10000);
    frame();
    EXPECT_EQ(arMarkerIdentifiers(), (std::vector<std::string>{"descending", "leaving"}));

    // One aircraft sinks to 250 ft, too low to join but still near, and stays; the other keeps its
    // height but moves out to 26 miles, and goes. Distance alone removes an aircraft here.
    const LatLon d = descending->coordinate();
    descending->setCoordinate(LatLon(d.lat(), d.lon(), 250 * 0.3048));
    const LatLon gone = HEATHROW.coordinateWithHeadingAndDistanceFrom(1.0, 26 * 1609.344);
    leaving->setCoordinate(LatLon(gone.lat(), gone.lon(), 10000 * 0.3048));
    frame();
    EXPECT_EQ(arMarkerIdentifiers(), (std::vector<std::string>{"descending"}));
}

TEST_F(ARManagerTest, TheCameraStateIsOneLine) {
    ARManager &manager = start();
    ARCamera lost = ScriptedARSession::camera();
    lost.trackingState = ARTrackingState::limited;
    lost.trackingStateReason = ARTrackingStateReason::markerNotVisible;
    frame({}, {}, lost);
    EXPECT_EQ(manager.sessionStatus(), "Point the camera at the printed marker");
    frame();
    EXPECT_EQ(manager.sessionStatus(), std::nullopt);
    // One entry for the message and one for its clearing; a frame that left the status as it was
    // would add none.
    EXPECT_EQ(delegate_->statuses.size(), 2u);
}

// Whatever AR did to the camera (its own lens and pose, near and far planes), the globe comes back
// exactly as it was.
TEST_F(ARManagerTest, LeavingARRestoresTheGlobeCamera) {
    snapshotter().setCamera({LatLon(40, -30), 800, 30, 0.3});
    // Drawn before the state is taken, so that the values compared are those of a globe that has
    // really been rendered with this camera.
    snapshotter().snapshot(2);
    // A reference to the live camera, so it follows every change. The values to compare against
    // are copied out now, before AR touches them.
    const MapCamera &camera = map().camera();
    const MapCameraState before = camera.snapshot();
    const Matrix4 orthographic = camera.frustum().orthographicMatrix();
    const Matrix4 modelView = camera.modelViewMatrix();

    ARManager &manager = start(LatLon(40, -30));
    frame({}, {ScriptedARSession::table()});
    frame();
    manager.handleTap(Vector2(100, 100));
    // Shows that AR did move the camera; without this the equalities below could hold for a
    // session that changed nothing.
    EXPECT_FALSE(camera.modelViewMatrix() == modelView);
    map().stopAR();
    EXPECT_EQ(map().arManager(), nullptr);
    // One globe frame after leaving, so the comparison also covers what drawing does to the
    // camera.
    snapshotter().snapshot(1);

    const MapCameraState after = camera.snapshot();
    // Compared exactly, without tolerance: the state has to be put back, not worked out anew with
    // rounding.
    EXPECT_TRUE(after.eye == before.eye);
    EXPECT_EQ(after.frustumNear, before.frustumNear);
    EXPECT_EQ(after.frustumFar, before.frustumFar);
    EXPECT_TRUE(after.projectionMatrix == before.projectionMatrix);
    EXPECT_TRUE(after.viewMatrix == before.viewMatrix);
    EXPECT_TRUE(after.modelMatrix == before.modelMatrix);
    EXPECT_EQ(after.heightAboveEarth, before.heightAboveEarth);
    EXPECT_EQ(after.tilt, before.tilt);
    EXPECT_TRUE(camera.frustum().orthographicMatrix() == orthographic);
    EXPECT_TRUE(camera.modelViewMatrix() == modelView);
    EXPECT_EQ(session_->stops, 1);
}

TEST_F(ARManagerTest, StartingTwiceMakesOneManagerAndStoppingWhenOffDoesNothing) {
    // Nothing has been started in this test yet, so this stop must pass without effect.
    map().stopAR();
    ARManager &manager = start();
    map().startAR(LatLon(0, 0), std::make_shared<ScriptedARSession>());
    // The second start, with another place and session, is ignored while AR is on: the map still
    // holds the very same manager object.
    EXPECT_EQ(map().arManager(), &manager);
    EXPECT_TRUE(map().arActive());
    map().stopAR();
    map().stopAR();
    EXPECT_FALSE(map().arActive());
}

} // namespace
} // namespace qz
