/*
 * Checks which tiles a frame draws, requests and keeps. A dirty camera or a finished load makes
 * update() traverse the quadtree; the traversal fills the render list, requests finer tiles and
 * marks those it uses in the replacement queue. The queue orders tiles by last use and unloads
 * from its tail, sparing those of the current frame. Loading goes through the tile itself, which
 * may borrow an ancestor's texture or show the shared placeholder. The quadtree belongs to the
 * map, so pointers to it end with the snapshotter.
 */
#include "Map.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/MapSnapshotter.h"

#include "Renderer/Texture.h"
#include "Tiles/BlockedFetchOptions.h"
#include "Tiles/MapTile.h"
#include "Tiles/MapTileMesh.h"
#include "Tiles/MapTileQuadtree.h"
#include <gtest/gtest.h>

namespace qz {
namespace {

// Tiles load the "grid" placeholder at once while remote fetches are blocked: no network needed.
// Each test gets a map of its own, since tiles find each other through their map's quadtree.
class MapTileQuadtreeTest : public testing::Test {
protected:
    void SetUp() override { freshQuadtree(); }
    void TearDown() override {
        MainQueue::shared().drain();
        snapshotter.reset();
    }
    void freshQuadtree(MapOptions options = blockedFetchOptions()) {
        // Work already queued runs while the map it was queued for still exists. The old map then
        // goes before the new one is made.
        MainQueue::shared().drain();
        snapshotter.reset();
        std::string error;
        snapshotter = MapSnapshotter::create(320, 240, error, std::move(options));
        ASSERT_TRUE(snapshotter) << error;
        quadtree = map().tileQuadtree();
    }
    Map &map() { return snapshotter->map(); }
    // One camera-dirty frame, which runs the traversal.
    void traverse(const LatLon &target, double height) {
        map().camera().lookAt(LatLon(target.lat(), target.lon(), height));
        map().camera().setDirtyMatrices(true);
        map().update(1.0 / 30);
        MainQueue::shared().drain();
    }
    // Sorted, so that comparisons do not depend on the order in which tiles are drawn.
    std::vector<std::string> renderKeys() {
        std::vector<std::string> keys;
        for (const auto &tile : quadtree->tileRenderList())
            keys.push_back(tile->coord().key());
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    std::unique_ptr<MapSnapshotter> snapshotter;
    // Not owned: it points into the snapshotter's map and must be fetched again whenever that is
    // replaced.
    MapTileQuadtree *quadtree = nullptr;
};

TEST_F(MapTileQuadtreeTest, ProxiesFollowTheZoomMaps) {
    struct Case {
        MapTileCoord coord;
        std::optional<std::string> proxy, terrainProxy;
    };
    // Levels 6 and 8 borrow imagery from one level up, and level 12 borrows terrain from three
    // levels up: 2049 / 8 = 256 and 1362 / 8 = 170. Level 4 borrows neither.
    const Case cases[] = {
        {MapTileCoord(41, 22, 6), "20/11/5", std::nullopt},
        {MapTileCoord(2049, 1362, 12), std::nullopt, "256/170/9"},
        {MapTileCoord(200, 100, 8), "100/50/7", std::nullopt},
        {MapTileCoord(5, 5, 4), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        auto tile = quadtree->tile(c.coord, true);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->proxyCoord() ? std::optional(tile->proxyCoord()->key()) : std::nullopt, c.proxy)
            << c.coord.key();
        EXPECT_EQ(tile->terrainProxyCoord() ? std::optional(tile->terrainProxyCoord()->key()) : std::nullopt,
                  c.terrainProxy)
            << c.coord.key();
        // With false, tile() only looks up: it returns the same object for a tile that was created
        // and null for one that was not.
        EXPECT_EQ(quadtree->tile(c.coord, false), tile);
    }
    EXPECT_EQ(quadtree->tile(MapTileCoord(0, 0, 3), false), nullptr);
}

TEST_F(MapTileQuadtreeTest, FarCameraDrawsTheVisibleTopLevelTiles) {
    for (const LatLon &target : {LatLon(40, -30), LatLon(-60, 150)}) {
        // A new map for each target, so that tiles requested for the first view cannot count in
        // the second.
        freshQuadtree();
        traverse(target, 14031.9);
        std::vector<std::string> visible;
        // The expected list is built from the culling volume of the frame just run, so it must be
        // read after traverse().
        const CullingVolume &volume = map().camera().sceneState()->cullingVolume;
        for (const auto &tile : quadtree->topLevelTiles())
            if (volume.isVisible(tile->coord().boundingSphere(*map().projection())))
                visible.push_back(tile->coord().key());
        std::sort(visible.begin(), visible.end());
        EXPECT_EQ(renderKeys(), visible);
        EXPECT_TRUE(quadtree->inMemoryTiles().empty()) << "nothing refined, nothing requested below level 1";
    }
}

TEST_F(MapTileQuadtreeTest, RefinesOnlyWhenAllFourChildrenAreLoaded) {
    // From this height 0/0/1 is due to be refined, but its children are only requested in this
    // frame, so the parent has to cover for them.
    traverse(LatLon(40, -30), 4000);
    auto keys = renderKeys();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "0/0/1"), keys.end())
        << "children requested, not yet drawn";
    EXPECT_TRUE(quadtree->tile(MapTileCoord(1, 1, 2), false)) << "requested, so in memory";
    // Three of the four children of 0/0/1 loaded, the fourth still loading.
    quadtree->tile(MapTileCoord(1, 1, 2), false)->rasterImageryState().setState(MapTileImageryState::loading);
    // 1/1/2 is the south-east child of 0/0/1. While it loads, its three loaded siblings are held
    // back too, since drawing them without it would leave a quarter of the parent uncovered.
    traverse(LatLon(40, -30), 4000);
    keys = renderKeys();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "0/0/1"), keys.end());
    quadtree->tile(MapTileCoord(1, 1, 2), false)->rasterImageryState().setState(MapTileImageryState::loaded);
    traverse(LatLon(40, -30), 4000);
    keys = renderKeys();
    // Parent and children change places in the same frame, so the area is neither empty nor drawn
    // twice.
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "0/0/1"), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), "1/1/2"), keys.end());
}

TEST_F(MapTileQuadtreeTest, NeverRefinesPastLevelFifteenAndKeepsFiftyTiles) {
    // Finer tiles are requested in one frame and drawn in a later one, so depth grows with the
    // frames; 20 are enough to get from level 1 to the limit.
    for (int frame = 0; frame < 20; ++frame)
        traverse(LatLon(46.55, 7.98), 0.01);
    int deepest = 0;
    for (const auto &tile : quadtree->tileRenderList())
        deepest = std::max(deepest, tile->coord().z());
    EXPECT_EQ(deepest, 15);
    // The queue may exceed the limit, because a trim spares the tiles of the current frame. The
    // check after it holds the tiles in memory to the queue's count: a tile missing from the queue
    // could not be trimmed.
    EXPECT_GE(quadtree->replacementQueue().count(), MapTileQuadtree::MAXIMUM_TILES);
    // Only tiles not used in this frame are unloaded.
    EXPECT_LE(quadtree->inMemoryTiles().size() + quadtree->topLevelTiles().size(),
              quadtree->replacementQueue().count());
}

// Finished loads choose the tiles again, so a view nobody moves still fills in with finer tiles.
TEST_F(MapTileQuadtreeTest, StillCameraRefinesAsLoadsFinish) {
    traverse(LatLon(40, -30), 4000);
    auto keys = renderKeys();
    ASSERT_NE(std::find(keys.begin(), keys.end(), "0/0/1"), keys.end());
    // The children's loads have finished, and that alone asks for a new selection; the next
    // update() runs without touching the camera.
    ASSERT_TRUE(quadtree->needsSelection());
    map().update(1.0 / 30);
    ASSERT_FALSE(map().camera().sceneState()->cameraDirty);
    keys = renderKeys();
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "0/0/1"), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), "1/1/2"), keys.end());
    EXPECT_TRUE(map().needsRedraw());
}

TEST_F(MapTileQuadtreeTest, FramesWithoutCameraChangesLeaveEverythingAlone) {
    traverse(LatLon(40, -30), 4000);
    // Selections still pending from finished loads must run out first, since one of them would
    // cause a traversal of its own in the frame under test.
    while (quadtree->needsSelection()) {
        map().update(1.0 / 30);
        MainQueue::shared().drain();
    }
    const auto before = renderKeys();
    const auto head = quadtree->replacementQueue().head();
    map().camera().lookAt(LatLon(-40, 100, 4000));
    // The view has moved but the flag says it has not. A traversal would therefore betray itself
    // by choosing tiles for the new place.
    map().camera().setDirtyMatrices(false);
    ASSERT_FALSE(quadtree->needsSelection());
    map().update(1.0 / 30);
    ASSERT_FALSE(map().camera().sceneState()->cameraDirty);
    EXPECT_EQ(renderKeys(), before);
    // An unchanged head also rules out that the same tiles were marked again in another order.
    EXPECT_EQ(quadtree->replacementQueue().head(), head);
}

TEST_F(MapTileQuadtreeTest, ReplacementQueueTrimsTheLeastRecentlyUsed) {
    MapTileReplacementQueue &queue = quadtree->replacementQueue();
    std::vector<std::shared_ptr<MapTile>> tiles;
    for (int i = 0; i < 60; ++i) {
        tiles.push_back(quadtree->tile(MapTileCoord(i, 0, 6), true));
        // Marking puts a tile at the head, so after the loop tile 59 is the head and tile 0 the
        // tail.
        queue.markTileRendered(tiles.back());
    }
    EXPECT_EQ(queue.count(), 60u);
    // A new frame in which the 15 newest tiles are used again.
    queue.setLastBeforeStartOfFrame(queue.head());
    // These tiles move ahead of the remembered head, which is how the queue tells this frame's
    // tiles from older ones.
    for (int i = 45; i < 60; ++i)
        queue.markTileRendered(tiles[i]);
    EXPECT_EQ(queue.count(), 60u) << "re-marking moves tiles, it does not add them";
    queue.trimTiles(50);
    EXPECT_EQ(queue.count(), 50u);
    // Trimming 60 to 50 takes tiles 0 to 9 from the tail. The vector still holds the objects, so
    // the lookup shows that the quadtree itself has let them go.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(quadtree->tile(MapTileCoord(i, 0, 6), false), nullptr) << i;
    EXPECT_NE(quadtree->tile(MapTileCoord(10, 0, 6), false), nullptr);
    EXPECT_EQ(queue.tail(), tiles[10]);
}

TEST_F(MapTileQuadtreeTest, MarkingTheHeadThatStartsTheFrameAdvancesTheMark) {
    MapTileReplacementQueue &queue = quadtree->replacementQueue();
    auto a = quadtree->tile(MapTileCoord(0, 0, 5), true);
    auto b = quadtree->tile(MapTileCoord(1, 0, 5), true);
    queue.markTileRendered(a);
    queue.markTileRendered(b);
    queue.setLastBeforeStartOfFrame(queue.head());
    // The queue is b, a with the mark on b. Using b again makes it a tile of this frame, so the
    // mark must step back to a; left on b, it would count b among the older tiles.
    queue.markTileRendered(b);
    EXPECT_EQ(queue.lastBeforeStartOfFrame(), a);
    EXPECT_EQ(queue.count(), 2u);
    queue.remove(a);
    // With a gone no older tile is left, and a null mark says so.
    EXPECT_EQ(queue.lastBeforeStartOfFrame(), nullptr);
    EXPECT_EQ(queue.tail(), b);
    EXPECT_EQ(queue.count(), 1u);
}

TEST_F(MapTileQuadtreeTest, BlockedFetchesShowThePlaceholderAtOnce) {
    auto tile = quadtree->tile(MapTileCoord(3, 1, 2), true);
    tile->loadRasterImagery();
    // The state is read without draining the main queue: the placeholder is in place when the call
    // returns.
    EXPECT_EQ(tile->rasterImageryState().state(), MapTileImageryState::loaded);
    EXPECT_EQ(tile->mapTileMesh()->texture(), map().noTileTexture());
    EXPECT_TRUE(tile->isLoaded()) << "terrain is off, so raster alone decides";
    // Unloading resets the state along with the mesh, which is what lets the tile load again
    // later.
    tile->freeResources();
    EXPECT_EQ(tile->rasterImageryState().state(), MapTileImageryState::notLoaded);
    EXPECT_FALSE(tile->hasMesh());
}

// The placeholder is shared by every blocked tile and held by the map: a tile that unloads gives
// up its own share only, never the texture the others still show.
TEST_F(MapTileQuadtreeTest, UnloadingAPlaceholderTileLeavesTheOthersTheirs) {
    const auto &placeholder = map().noTileTexture();
    // Taken before any tile loads, so the later checks count only the shares of the tiles.
    const int mapShare = placeholder->refCount();
    std::vector<std::shared_ptr<MapTile>> tiles;
    for (int x = 0; x < 3; ++x) {
        tiles.push_back(quadtree->tile(MapTileCoord(x, 0, 3), true));
        tiles.back()->loadRasterImagery();
    }
    MainQueue::shared().drain();
    EXPECT_EQ(placeholder->refCount(), mapShare + 3);
    tiles[0]->freeResources();
    EXPECT_EQ(placeholder->refCount(), mapShare + 2);
    ASSERT_TRUE(placeholder->texture()) << "still shown by two tiles";
    EXPECT_EQ(tiles[1]->mapTileMesh()->texture()->texture(), placeholder->texture());
}

TEST_F(MapTileQuadtreeTest, ProxyTilesShareTheAncestorsTexture) {
    MapOptions options;
    // Fetches are not blocked in these options; an endpoint that does not parse keeps requests
    // from going out instead.
    options.satelliteTileEndpoint = "not a url";
    freshQuadtree(options);
    auto parent = quadtree->tile(MapTileCoord(20, 11, 5), true);
    auto child = quadtree->tile(MapTileCoord(41, 22, 6), true);
    // 41/22/6 borrows from 20/11/5. With no texture there yet, the child passes the load on to the
    // parent and stays notLoaded, free to try again.
    child->loadRasterImagery();
    EXPECT_EQ(child->rasterImageryState().state(), MapTileImageryState::notLoaded)
        << "the proxy had nothing, so its load started instead";
    EXPECT_EQ(parent->rasterImageryState().state(), MapTileImageryState::notLoaded)
        << "its URL does not parse";

    parent->mapTileMesh()->setSharedTexture(map().noTileTexture());
    // Read after the parent has its texture, so the one extra share at the end is the child's.
    const int before = map().noTileTexture()->refCount();
    child->loadRasterImagery();
    EXPECT_EQ(child->rasterImageryState().state(), MapTileImageryState::loaded);
    EXPECT_EQ(child->mapTileMesh()->texture(), map().noTileTexture());
    EXPECT_EQ(map().noTileTexture()->refCount(), before + 1);
}

} // namespace
} // namespace qz
