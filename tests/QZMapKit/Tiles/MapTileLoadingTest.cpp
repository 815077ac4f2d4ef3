#include "Map.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/MapSnapshotter.h"
#include "Platform/Net/LoopbackHTTPServer.h"
#include "Platform/QZMapView.h"
#include "Renderer/Entities/Atmosphere.h"
#include "Renderer/Entities/Skybox.h"
#include "Tiles/MapTile.h"
#include "Tiles/MapTileImagery.h"
#include "Tiles/MapTileMesh.h"
#include "Tiles/MapTileQuadtree.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <string>

namespace qz {
namespace {

using namespace std::chrono_literals;
using Response = test::LoopbackHTTPServer::Response;

// Serves the main queue, where tile replies are applied, until `done` holds (false after 10 s).
template <class Predicate>
bool serveMainQueueUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MainQueue::shared().waitForWork(10ms);
        MainQueue::shared().drain();
    }
    return true;
}

std::string gridPNG() {
    auto bytes = frameworkImageData("grid", "png");
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::size_t countOf(const std::string &text, const std::string &part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A map whose tile services are a loopback server answering as each test says.
class MapTileLoadingTest : public testing::Test {
protected:
    void SetUp() override {
        server =
            std::make_unique<test::LoopbackHTTPServer>([this](const test::LoopbackHTTPServer::Request &r) {
                std::lock_guard<std::mutex> lock(mutex);
                return r.target.find("terrain") != std::string::npos ? terrainReply : rasterReply;
            });
    }
    void TearDown() override {
        snapshotter.reset();
        MainQueue::shared().drain();
        server.reset();
    }
    void makeMap(const std::string &endpoint) {
        MapOptions options;
        options.satelliteTileEndpoint = endpoint;
        options.terrainTileEndpoint = endpoint;
        options.terrainTileAPIKey = "wrong";
        std::string error;
        snapshotter = MapSnapshotter::create(320, 240, error, options);
        ASSERT_TRUE(snapshotter) << error;
    }
    void answer(Response raster, Response terrain = Response(404)) {
        std::lock_guard<std::mutex> lock(mutex);
        rasterReply = std::move(raster);
        terrainReply = std::move(terrain);
    }
    MapTileQuadtree &quadtree() { return *snapshotter->map().tileQuadtree(); }

    std::mutex mutex;
    Response rasterReply, terrainReply;
    std::unique_ptr<test::LoopbackHTTPServer> server;
    std::unique_ptr<MapSnapshotter> snapshotter;
};

// A load that brings no imagery must not leave its tile loading for ever: it becomes retryable
// after a pause, and the parent keeps being drawn meanwhile.
TEST_F(MapTileLoadingTest, FailedLoadsBecomeRetryableAfterAPause) {
    struct Case {
        const char *name;
        Response reply;
    };
    const Case cases[] = {
        {"not found", Response(404, {{"Content-Type", "text/plain"}}, "no such tile\n")},
        {"server error", Response(500, {{"Content-Type", "text/plain"}}, "internal error\n")},
        {"undecodable body", Response(200, {{"Content-Type", "image/jpeg"}}, "not a picture")},
    };
    makeMap(server->url(""));
    testing::internal::CaptureStderr();
    int x = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.reply);
        auto tile = quadtree().tile(MapTileCoord(x++, 0, 3), true);
        tile->loadRasterImagery();
        ASSERT_TRUE(serveMainQueueUntil([&] { return !tile->isLoading(); }));
        EXPECT_EQ(tile->rasterImageryState().state(), MapTileImageryState::notLoaded);
        EXPECT_TRUE(tile->rasterImageryState().awaitsImagery());
        EXPECT_FALSE(quadtree().isLoadingAnyTile());
        EXPECT_TRUE(quadtree().needsSelection()) << "a finished load chooses the tiles again";
        const int requests = server->requestCount();
        tile->loadRasterImagery();
        EXPECT_EQ(tile->rasterImageryState().state(), MapTileImageryState::notLoaded)
            << "waits for its retry";
        EXPECT_EQ(server->requestCount(), requests);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(log, "no usable imagery"), 1u) << "said once: " << log;
    EXPECT_EQ(countOf(log, "HTTP 404"), 0u) << "a missing tile is no fault of the service";
}

TEST(MapTileImageryTest, RetriesWaitLongerAfterEachFailureInARow) {
    using Clock = MapTileImagery::Clock;
    auto mutex = std::make_shared<PThreadMutex>();
    MapTileImagery imagery(mutex);
    Clock::time_point now{};
    for (const int seconds : {1, 2, 4, 8, 16, 32, 60, 60}) {
        SCOPED_TRACE(seconds);
        ASSERT_TRUE(imagery.beginLoading(now));
        const Clock::time_point retry = imagery.loadFailed(now);
        EXPECT_EQ(retry - now, std::chrono::seconds(seconds));
        EXPECT_FALSE(imagery.beginLoading(retry - 1ms));
        now = retry;
    }
    ASSERT_TRUE(imagery.beginLoading(now));
    imagery.loadSucceeded();
    EXPECT_EQ(imagery.state(), MapTileImageryState::loaded);
    EXPECT_FALSE(imagery.awaitsImagery());
    imagery.setState(MapTileImageryState::notLoaded);
    ASSERT_TRUE(imagery.beginLoading(now));
    EXPECT_EQ(imagery.loadFailed(now) - now, 1s) << "a success forgets the failures before it";
}

// A wrong terrain key: terrain is given up for the session with one line, and tiles refine on
// their imagery alone instead of waiting for heights that never come.
TEST_F(MapTileLoadingTest, RefusedTerrainKeyTurnsTerrainOffOnce) {
    answer(Response(200, {{"Content-Type", "image/png"}}, gridPNG()),
           Response(403, {{"Content-Type", "text/plain"}}, "bad key\n"));
    makeMap(server->url(""));
    snapshotter->map().setTerrainEnabled(true);
    ASSERT_TRUE(quadtree().loadsTerrain());
    testing::internal::CaptureStderr();
    auto first = quadtree().tile(MapTileCoord(0, 0, 3), true);
    auto second = quadtree().tile(MapTileCoord(1, 0, 3), true);
    for (const auto &tile : {first, second}) {
        tile->loadRasterImagery();
        tile->loadTerrainImagery();
    }
    const bool settled = serveMainQueueUntil([&] { return !first->isLoading() && !second->isLoading(); });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(settled);
    EXPECT_FALSE(quadtree().loadsTerrain());
    EXPECT_EQ(countOf(log, "refused"), 1u) << log;
    EXPECT_TRUE(first->isLoaded()) << "imagery alone counts now";
    const int requests = server->requestCount();
    quadtree().tile(MapTileCoord(2, 0, 3), true)->loadTerrainImagery();
    EXPECT_EQ(server->requestCount(), requests) << "no more terrain requests";
}

// Nothing listens at the tile service: the globe is drawn opaque (not showing the black behind
// it) and one line says why.
TEST_F(MapTileLoadingTest, UnreachableServiceDrawsAnOpaqueGlobeAndSaysSoOnce) {
    makeMap("http://127.0.0.1:" + std::to_string(test::LoopbackHTTPServer::closedPort()));
    Map &map = snapshotter->map();
    map.skybox()->setRenderingDisabled(true);
    map.atmosphere()->setRenderingDisabled(true);
    snapshotter->setCamera({LatLon(0, -30), 2 * EARTH_RADIUS, 0, 0});
    testing::internal::CaptureStderr();
    auto image = snapshotter->snapshotWhenTilesSettle(3, 10);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(image);
    EXPECT_EQ(countOf(log, "cannot be reached"), 1u) << log;
    const std::uint8_t *centre = image->pixel(160, 120);
    EXPECT_GT(centre[2], 20) << "ocean blue, not the empty background";
    EXPECT_GT(centre[2], centre[0]);
}

// The replacement queue unloads top-level tiles too; they stay in the quadtree and must load again
// when the view returns to them, while a reply to the load that was cancelled is dropped.
TEST_F(MapTileLoadingTest, AnUnloadedTopLevelTileLoadsAgain) {
    answer(Response(200, {{"Content-Type", "image/png"}}, gridPNG()));
    makeMap(server->url(""));
    const auto &tile = quadtree().topLevelTiles().front();
    tile->loadRasterImagery();
    tile->freeResources();
    tile->loadRasterImagery();
    ASSERT_TRUE(serveMainQueueUntil([&] { return !tile->isLoading(); }));
    EXPECT_EQ(tile->rasterImageryState().state(), MapTileImageryState::loaded);
    ASSERT_TRUE(tile->hasMesh());
    EXPECT_TRUE(tile->mapTileMesh()->texture());
    tile->freeResources();
    tile->loadRasterImagery();
    ASSERT_TRUE(serveMainQueueUntil([&] { return !tile->isLoading(); }));
    EXPECT_EQ(tile->rasterImageryState().state(), MapTileImageryState::loaded);
}

// Replies that arrive after their map is gone do nothing: they neither touch the renderer nor
// the tiles of the destroyed map.
TEST_F(MapTileLoadingTest, DestroyingTheMapWhileLoadsAreInFlightIsHarmless) {
    Response slow(200, {{"Content-Type", "image/png"}}, gridPNG());
    // Long enough that a slow (sanitized, loaded) machine still asks before any reply is back.
    slow.delayBeforeResponse = 3s;
    answer(slow);
    // Gone before any reply, and gone just as the replies come in.
    for (const auto lifetime : {0ms, 3000ms}) {
        SCOPED_TRACE(lifetime.count());
        makeMap(server->url(""));
        snapshotter->setCamera({LatLon(40, -30), 4000, 0, 0});
        snapshotter->snapshot(1);
        ASSERT_TRUE(quadtree().isLoadingAnyTile());
        serveMainQueueUntil([start = std::chrono::steady_clock::now(), lifetime] {
            return std::chrono::steady_clock::now() - start >= lifetime;
        });
        snapshotter.reset();
        const auto start = std::chrono::steady_clock::now();
        serveMainQueueUntil([start] { return std::chrono::steady_clock::now() - start >= 3500ms; });
    }
}

} // namespace
} // namespace qz
