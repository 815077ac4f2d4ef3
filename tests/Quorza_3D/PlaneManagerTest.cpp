/*
 * Checks how aircraft records become markers on a headless map and how markers move and draw their
 * tracks. Records take one of two ways into PlaneManager: apply() in the fixture feeds them in
 * directly, while the schedule test lets tick() and poll() fetch them from a loopback server.
 * Results reach the map through the main queue, and visibility is settled when a frame is drawn,
 * so tests drain the queue and take snapshots before they look. The PlaneMarker tests leave the
 * manager out and hand fixes and flight paths to a marker themselves.
 */
#include "PlaneManager.h"

#include "../QZMapKit/Platform/Net/LoopbackHTTPServer.h"
#include "HeadlessMapFixture.h"
#include "Math/GlobeProjection.h"
#include "NetworkManager.h"
#include "PlaneMarker.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Net/URLSessionDataTask.h"
#include "Platform/UserDefaults.h"
#include "Renderer/Geometry/Polyline.h"
#include "Renderer/Model/MarkerManager.h"
#include "SantaMarker.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace quorza {
namespace {

namespace fs = std::filesystem;
using State = qz::URLSessionDataTask::State;

// The moment of the default fix, in seconds. Other times are written as offsets from it, so ages
// can be read off directly.
constexpr double T = 1'800'000'000;

// Builds a record of data type 1 with model code 3, flying east at 450 knots. Passing nullopt as
// the model gives a record that the manager skips unless its data type is 98.
PositionRecord record(std::string identifier, double lat, double lon, std::optional<std::int64_t> model = 3,
                      double altitude = 30000, double mtime = T) {
    PositionRecord r;
    r.identifier = std::move(identifier);
    r.dataType = 1;
    r.lat = lat;
    r.lon = lon;
    r.altitude = altitude;
    r.speed = 450;
    r.heading = 90;
    r.mtime = mtime;
    r.model = model;
    return r;
}

class PlaneManagerTest : public HeadlessMapFixture {
protected:
    void SetUp() override {
        HeadlessMapFixture::SetUp();
        // The camera is set over 50, 8, where the tests put their aircraft, so that a later cull
        // can find them visible.
        snapshotter_->setCamera({qz::LatLon(50, 8), 0.3 * qz::EARTH_RADIUS});
    }
    void TearDown() override {
        // The manager goes first, while the map its markers belong to still exists. Work it left
        // on the main queue is then run before the base class takes the map down.
        manager.reset();
        qz::MainQueue::shared().drain();
        snapshotter_->snapshot(1); // the cull that forgets the removed markers

        HeadlessMapFixture::TearDown();
        fs::remove(defaultsFile);
    }

    // Tests that feed records in by hand get by with the default address, as they need no answer
    // from it. The colour table knows one airline, BAW, in red.
    void makeManager(const std::string &apiURL = "http://127.0.0.1:1/api.php",
                     AirlineColors colors = AirlineColors::parse(R"({"BAW": [255, 0, 0]})")) {
        manager = PlaneManager::create(map(), network, apiURL, {}, std::move(colors));
    }

    // Does what a reply would do, without the network: prepare() works on the records alone, and
    // apply() puts the result on the map. By default the reply arrives five seconds after the fix.
    void apply(std::vector<PositionRecord> records, bool delta, double now = T + 5) {
        manager->apply(PlaneManager::prepare(std::move(records), delta, now, *map().projection()));
    }

    std::shared_ptr<PlaneMarker> marker(const std::string &identifier) const {
        const auto found = manager->markers().find(identifier);
        return found == manager->markers().end() ? nullptr : found->second;
    }

    // Drains the main queue until `done` holds; every wait is bounded.
    template <typename Condition>
    bool waitUntil(Condition done) {
        // At most 500 rounds of 10 ms, so about five seconds plus the time the drained work takes.
        // The condition is tested once more at the end, to count what the last round finished.
        for (int i = 0; i < 500 && !done(); ++i) {
            qz::MainQueue::shared().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    fs::path defaultsFile = fs::temp_directory_path() / ("qz-planes-" + std::to_string(getpid()) + ".json");
    double deviceTime = T;
    // Declared after defaultsFile, which its initialiser uses, and after deviceTime, which its
    // clock callback reads.
    NetworkManager network{std::make_shared<qz::UserDefaults>(defaultsFile), "1", [this] {
                               return deviceTime;
                           }};
    std::shared_ptr<PlaneManager> manager;
};

TEST_F(PlaneManagerTest, FullRepliesCreateAndRemoveAircraftAndDeltaRepliesOnlyUpdateThem) {
    makeManager();
    PositionRecord tinted = record("b1", 50, 8);
    tinted.callsign = "BAW12";
    tinted.flightNumber = "BA12";
    PositionRecord helicopter = record("h1", 50.1, 8, 7, -200);
    helicopter.registration = "D-HXYZ";
    // Data type 98 is the sleigh, whatever its model code.
    PositionRecord sleigh = record("s1", 50.2, 8, std::nullopt);
    sleigh.dataType = 98;
    // Has both data type 98 and the helicopter's model code, to show that the data type decides.
    PositionRecord coded = record("s2", 50.2, 8.1, 7);
    coded.dataType = 98;
    // Five records give four markers. "nomodel" is dropped, while "s1" also lacks a model code but
    // is kept for its data type.
    apply({tinted, helicopter, sleigh, coded, record("nomodel", 50.3, 8, std::nullopt)}, false);

    ASSERT_EQ(manager->markers().size(), 4u) << "a record without a model code is skipped";
    EXPECT_EQ(map().markerManager().markerCount(), 4u);
    for (const char *identifier : {"s1", "s2"})
        EXPECT_TRUE(std::dynamic_pointer_cast<SantaMarker>(marker(identifier))) << identifier;
    EXPECT_FALSE(std::dynamic_pointer_cast<SantaMarker>(marker("b1")));
    EXPECT_FALSE(marker("s2")->pitchLocked()) << "not the helicopter of model code 7";
    // The airline is the callsign's leading letters, BAW from BAW12, and its colour bytes are
    // scaled to the range 0 to 1, so 255 becomes 1.
    EXPECT_EQ(marker("b1")->tintColor(), qz::Vector3(1, 0, 0));
    EXPECT_EQ(marker("b1")->airlineICAO, "BAW");
    // The flight number is preferred to the callsign BAW12.
    EXPECT_EQ(marker("b1")->label(), "BA12");
    EXPECT_EQ(marker("h1")->label(), "D-HXYZ") << "the registration when there is no flight number";
    EXPECT_TRUE(marker("h1")->pitchLocked());
    EXPECT_EQ(marker("h1")->motion().altitude, 0) << "a negative altitude is 0 ft";
    EXPECT_EQ(marker("h1")->lastAccurateCoordinate().height(), PlaneMotion::MINIMUM_HEIGHT);
    EXPECT_EQ(marker("s1")->dataType(), 98);
    EXPECT_TRUE(marker("b1")->motion().hasHadInitialDataUpdate) << "placed by its first fix";
    EXPECT_EQ(marker("b1")->boundingSphere().center, marker("b1")->transform()->pos())
        << "culled where it is drawn, though out of sight it is not updated";

    // A delta reply updates known aircraft and never creates any.
    const auto b1 = marker("b1");
    // The reply arrives two seconds after the new fix, which moves b1 a tenth of a degree east.
    // "new" has a model code, so it is left out for being unknown and not for lacking data.
    apply({record("b1", 50, 8.1, 3, 30000, T + 10), record("new", 51, 8)}, true, T + 12);
    EXPECT_EQ(manager->markers().size(), 4u);
    EXPECT_FALSE(marker("new"));
    EXPECT_EQ(b1->lastAccurateUpdateTS(), T + 10);
    EXPECT_TRUE(b1->motion().interpolator) << "a later fix blends";
    EXPECT_EQ(b1->airlineICAO, "BAW") << "delta replies carry no static values";

    // An aircraft missing from a full reply goes at once, though a delta listed it just before.
    apply({record("h1", 50.1, 8, 7)}, false, T + 60);
    EXPECT_EQ(manager->markers().size(), 1u);
    EXPECT_EQ(map().markerManager().markerCount(), 1u);
    EXPECT_TRUE(marker("h1"));
}

TEST_F(PlaneManagerTest, TheSelectedAircraftIsNotMovedByPolls) {
    makeManager();
    apply({record("a", 50, 8)}, false);
    const auto a = marker("a");
    map().setSelectedMarker(a);
    const qz::LatLon before = a->lastAccurateCoordinate();
    // The fix is newer than the first and a full degree away, so it would move the aircraft if
    // that were not selected.
    apply({record("a", 51, 9, 3, 30000, T + 10)}, true);
    EXPECT_EQ(a->lastAccurateCoordinate(), before);
    EXPECT_TRUE(a->needsStaticValueUpdate());
    map().setSelectedMarker(nullptr);
}

// The poll schedule and its drop and cancel rules, against a loopback service whose replies can
// be held back, on a fake clock.
TEST_F(PlaneManagerTest, PollsKeepTheirScheduleAndDropAndCancelRules) {
    // The frames that make the aircraft visible dead-reckon it by the wall clock: fixes are recent.
    const double start = std::floor(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    deviceTime = start;
    // The handler runs on the server's side while the test goes on, hence the atomic flag and the
    // mutex around the list.
    std::atomic<bool> hold = false;
    std::mutex mutex;
    std::vector<std::string> targets;
    qz::test::LoopbackHTTPServer server([&](const qz::test::LoopbackHTTPServer::Request &request) {
        {
            std::lock_guard lock(mutex);
            targets.push_back(request.target);
        }
        // Planes are grouped by data type, here "1", and then keyed by identifier. Speed 0 keeps
        // the aircraft at exactly 50, 8 however long the test takes, which the bounds check below
        // relies on.
        qz::test::LoopbackHTTPServer::Response response(
            200, {{"Content-Type", "application/json"}},
            R"({"success": true, "payload": {"planes": {"1": {"a": {"lat": 50, "lon": 8, "altitude": 30000,
                "speed": 0, "heading": 90, "mtime": ")" +
                std::to_string(std::int64_t(start)) + R"(", "model": 3}}}}})");
        if (hold)
            response.delayBeforeResponse = std::chrono::minutes(5);
        return response;
    });
    makeManager(server.url("/api.php"));

    manager->tick();
    ASSERT_TRUE(manager->fullPollDataTask()) << "the first tick polls the whole world";
    ASSERT_TRUE(waitUntil([&] { return manager->markers().size() == 1; }));
    snapshotter_->snapshot(2); // the cull that makes the aircraft visible
    ASSERT_TRUE(manager->visibleMarkerBounds());

    // Replies are held from here on. The first full poll has been answered by now, so it does not
    // stand in the way of the delta polls.
    hold = true;
    deviceTime = start + 9.9;
    manager->tick();
    EXPECT_FALSE(manager->deltaPollDataTask()) << "9.9 s after the last poll";
    // At 9.9 s nothing was sent and at 11 s a poll is due, so the interval lies between the two.
    deviceTime = start + 11;
    manager->tick();
    const auto delta = manager->deltaPollDataTask();
    ASSERT_TRUE(delta);
    EXPECT_EQ(delta->state(), State::running);
    // Two latitudes, then two longitudes. With one visible aircraft the box shrinks to a point, so
    // both of each pair are equal.
    EXPECT_NE(delta->originalRequest().url.absoluteString().find("bounds=50,50,8,8"), std::string::npos)
        << delta->originalRequest().url.absoluteString();

    // Eleven seconds after the delta poll was sent, so another would be due; getting the same task
    // back shows that none was started.
    deviceTime = start + 22;
    manager->tick();
    EXPECT_EQ(manager->deltaPollDataTask(), delta) << "dropped while the last delta poll runs";

    // The argument tells a delta poll from a full one. This asks for a full poll at once, without
    // waiting for the schedule.
    manager->poll(false);
    const auto full = manager->fullPollDataTask();
    EXPECT_NE(delta->state(), State::running) << "a full poll cancels the running delta poll";
    EXPECT_EQ(full->state(), State::running);
    deviceTime = start + 33;
    manager->tick();
    EXPECT_FALSE(manager->deltaPollDataTask()) << "no delta poll while a full poll runs";
    manager->poll(false);
    EXPECT_EQ(manager->fullPollDataTask(), full) << "dropped while the last full poll runs";
}

TEST_F(PlaneManagerTest, NoDeltaPollIsSentWhileNothingIsVisible) {
    makeManager();
    // Asks for the delta poll directly, which rules out the schedule as the reason that none is
    // sent.
    manager->poll(true);
    EXPECT_FALSE(manager->deltaPollDataTask());
}

class PlaneMarkerTest : public HeadlessMapFixture {
protected:
    // Makes a marker without a manager. Speed, altitude and heading are set before applyFix(),
    // which places the aircraft by reckoning on from the fix, here two seconds old. 9144 is 30000
    // ft in metres.
    std::shared_ptr<PlaneMarker> makeMarker(double fixTime = T) {
        auto marker =
            std::make_shared<PlaneMarker>(map(), 1, qz::ModelSet(), "a", qz::LatLon(50, 8, 9144), fixTime);
        marker->motion().speed = 450;
        marker->motion().altitude = 30000;
        marker->motion().heading = 90;
        marker->applyFix(qz::LatLon(50, 8, 9144), fixTime + 2, fixTime);
        return marker;
    }

    // Runs from newest to oldest: point i lies 0.1 degrees further west and is 10 s older than the
    // one before it. The first is from T + 30, so it is newer than the fix makeMarker() applies by
    // default.
    static std::vector<FlightPathPoint> path(std::size_t count) {
        std::vector<FlightPathPoint> points;
        for (std::size_t i = 0; i < count; ++i)
            points.push_back(
                {qz::LatLon(50, 8 - 0.1 * double(i), 9000), 29527, 450, 90, 0, T + 30 - 10 * double(i)});
        return points;
    }

    // A track is two meshes, the flown path and the estimated piece that joins it to the aircraft,
    // and both have to be there.
    bool showsTrack() {
        const auto &meshes = map().persistentMeshes();
        return meshes.count(PlaneMarker::FLIGHT_PATH_MESH) &&
               meshes.count(PlaneMarker::ESTIMATED_SEGMENT_MESH);
    }
};

TEST_F(PlaneMarkerTest, AFlightPathOfThreePointsOrMoreIsDrawnWithCurtainsWhileSelected) {
    auto marker = makeMarker();
    // Selection has to come first, since a path that arrives for an unselected marker is dropped,
    // as the end of this test shows.
    marker->setSelected(true);
    marker->flightPathDidLoad(path(2), T + 31);
    EXPECT_FALSE(showsTrack()) << "two points are ignored";

    marker->flightPathDidLoad(path(3), T + 31);
    ASSERT_TRUE(showsTrack());
    EXPECT_TRUE(marker->flightPath()->extrusionEnabled());
    EXPECT_EQ(marker->flightPath()->coordinates().front().size(), 3u);
    EXPECT_EQ(marker->lastAccurateUpdateTS(), T + 30) << "the newest point moves the selected aircraft";

    marker->setSelected(false);
    EXPECT_FALSE(showsTrack());
    EXPECT_FALSE(marker->flightPath());

    marker->flightPathDidLoad(path(3), T + 31);
    EXPECT_FALSE(showsTrack()) << "a path arriving after deselection is dropped";
}

TEST_F(PlaneMarkerTest, TheSleighsTrackIsStripedRedAndGreen) {
    auto sleigh = std::make_shared<SantaMarker>(map(), 98, qz::ModelSet(), "s", qz::LatLon(50, 8, 9144), T);
    sleigh->motion().speed = 450;
    sleigh->motion().altitude = 30000;
    sleigh->applyFix(qz::LatLon(50, 8, 9144), T + 2, T);
    sleigh->setSelected(true);
    struct Case {
        std::size_t points;
        qz::Color segmentEnd;
    } cases[] = {{3, SantaMarker::TRACK_GREEN}, {4, SantaMarker::TRACK_RED}};
    for (const Case &c : cases) {
        // The second, longer path replaces the first without a deselection in between, and the
        // colour count below confirms it.
        sleigh->flightPathDidLoad(path(c.points), T + 31);
        ASSERT_TRUE(showsTrack());
        const auto &colors = sleigh->flightPath()->colors().front();
        ASSERT_EQ(colors.size(), c.points);
        for (std::size_t i = 0; i < c.points; ++i)
            EXPECT_EQ(colors[i], i % 2 == 0 ? SantaMarker::TRACK_RED : SantaMarker::TRACK_GREEN) << i;
        const auto &segment = sleigh->flightPathEstimatedSegment()->colors().front();
        EXPECT_EQ(segment.front(), SantaMarker::TRACK_RED) << "the newest point's colour";
        EXPECT_EQ(segment.back(), c.segmentEnd) << c.points;
    }
}

TEST_F(PlaneMarkerTest, DeadReckonsOnlyOnceTheMapHasAFrame) {
    // Ten seconds old by the wall clock, which the frames run on.
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    auto marker = makeMarker(now - 10);
    // A map of its own that never draws, because the fixture's map gets its frame further down.
    qz::Map detached({}, 64, 64);
    auto early = std::make_shared<PlaneMarker>(detached, 1, qz::ModelSet(), "b", qz::LatLon(50, 8, 9144), T);
    EXPECT_FALSE(early->update(true)) << "no scene state before the first frame";

    // One frame gives the map the scene state that update() needs.
    snapshotter_->snapshot(1);
    const qz::Vector3 before = marker->transform()->pos();
    EXPECT_TRUE(marker->update(true));
    EXPECT_FALSE(marker->transform()->pos() == before) << "moved on from the fix";
    // At 450 knots, ten seconds make about 2300 m, and the heading of 90 takes them east.
    EXPECT_GT(marker->coordinate().lon(), 8);
}

} // namespace
} // namespace quorza
