#include "StandinServer.h"
#include "Platform/Image/ImageDecoder.h"
#include "SatelliteTileService.h"
#include "StandinTestSupport.h"
#include "TerrainTileService.h"

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace qz {
namespace {

namespace fs = std::filesystem;

std::optional<Image> decodeImage(const std::string &body) {
    // The decoder is given a view of the body's own bytes, with no copy made here.
    return ImageDecoder::decode({reinterpret_cast<const uint8_t *>(body.data()), body.size()}, false);
}

// Rows count from the north here. Terrain targets use them as they are, while satellite targets
// need (1 << z) - 1 - northRow.
struct TileXY {
    int x, northRow;
};

// Tile-pixel position of a latitude and longitude at level z, in pixels of the whole level.
std::pair<double, double> levelPixel(int z, double latitude, double longitude) {
    // This is the Web Mercator projection on a square of 256 * 2^z pixels. At z 1 the square is
    // 512 wide, and latitude 0, longitude 0 falls at (256, 256). The poles themselves have no
    // finite position.
    double n = std::ldexp(256.0, z), phi = latitude * std::numbers::pi / 180.0;
    return {(longitude + 180.0) / 360.0 * n,
            (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0 * n};
}

TileXY tileContaining(int z, double latitude, double longitude) {
    auto [px, py] = levelPixel(z, latitude, longitude);
    // Truncation picks the tile, since positions on the map are not negative: pixel 270 at z 1 is
    // in column 1.
    return {int(px / 256), int(py / 256)};
}

// The pixel of a 256 px tile that shows a latitude and longitude.
const uint8_t *pixelAt(const Image &tile, int z, TileXY xy, double latitude, double longitude) {
    auto [px, py] = levelPixel(z, latitude, longitude);
    px -= xy.x * 256.0, py -= xy.northRow * 256.0;
    // A failed EXPECT does not leave the function, so the clamp below keeps the read inside the
    // image even when the position is off the tile.
    EXPECT_TRUE(px >= 0 && px < 256 && py >= 0 && py < 256)
        << latitude << ", " << longitude << " is off the tile";
    return tile.pixel(std::clamp(int(px), 0, 255), std::clamp(int(py), 0, 255));
}

// Red must be fairly bright and clearly above blue: (200, 170, 120) passes, while white or grey
// fails because its channels are equal.
bool isSandy(const uint8_t *p) {
    return p[0] > 120 && p[0] > p[2] + 30;
}

// The open ocean is a dark navy in the imagery.
bool isOceanBlue(const uint8_t *p) {
    // For example, (10, 20, 50) passes: 50 is above both 10 + 15 and 20 + 10.
    return p[2] > p[0] + 15 && p[2] > p[1] + 10;
}

class StandinServerTest : public ::testing::Test {
protected:
    static inline TemporaryDirectory *cache = nullptr;
    static inline std::unique_ptr<StandinServer> server;

    static void SetUpTestSuite() {
        // The folder has to exist before the server that caches into it starts.
        cache = new TemporaryDirectory;
        StandinConfig config;
        config.cacheDirectory = cache->path;
        server = StandinServer::startEmbedded(config);
    }

    static void TearDownTestSuite() {
        // The server goes first, because it still uses the cache folder until it is gone.
        server.reset();
        delete cache;
    }

    void SetUp() override {
        // Starting can fail and leave a null pointer, so this comes before the services are asked
        // for their data.
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(server->service<SatelliteTileService>()->hasImagery() &&
                    server->service<TerrainTileService>()->hasElevation())
            << "no data under " << server->config().dataDirectory << ": run scripts/fetch-data.sh";
    }

    // Each call makes its own client, so several threads can use this at once.
    static httplib::Result get(const StandinServer &to, const std::string &target) {
        httplib::Client client("127.0.0.1", to.port());
        // Targets must go out exactly as written; otherwise malformed escapes such as %zz would be
        // encoded before the server sees them.
        client.set_url_encode(false);
        // The first shore tile prepares the land and water images, seconds on a busy machine.
        client.set_read_timeout(60, 0);
        return client.Get(target);
    }
    static httplib::Result get(const std::string &target) { return get(*server, target); }

    static std::string terrainTarget(int z, int x, int y) {
        return "/tiles/terrain-rgb/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) +
               ".png?key=" + DEFAULT_TERRAIN_KEY;
    }

    // ASSERT macros cannot be used in a function that returns a value, so failures are recorded
    // and an empty image is returned. Callers check the width before they read pixels.
    static Image fetchImage(const std::string &target, const std::string &contentType) {
        auto result = get(target);
        if (!result || result->status != 200) {
            ADD_FAILURE() << target << " failed";
            return {};
        }
        EXPECT_EQ(result->get_header_value("Content-Type"), contentType);
        std::string cacheControl = result->get_header_value("Cache-Control");
        EXPECT_TRUE(cacheControl.find("public") != std::string::npos &&
                    cacheControl.find("max-age=") != std::string::npos)
            << cacheControl;
        auto image = decodeImage(result->body);
        if (!image || image->width != 256 || image->height != 256) {
            ADD_FAILURE() << target << " is not a 256 x 256 image";
            return {};
        }
        return *image;
    }
};

TEST_F(StandinServerTest, SatelliteTilesShowTheWorldWithRowsCountedFromTheSouth) {
    Image world = fetchImage("/satTile.jpg?x=0&y=0&z=0", "image/jpeg");
    ASSERT_EQ(world.width, 256);
    EXPECT_TRUE(isSandy(pixelAt(world, 0, {0, 0}, 23, 10))) << "Sahara";
    EXPECT_TRUE(isOceanBlue(pixelAt(world, 0, {0, 0}, 0, -150))) << "Pacific";

    // At z 1, y 0 is the southern row: Australia, not the ocean south of Japan at 25 N.
    Image south = fetchImage("/satTile.jpg?x=1&y=0&z=1", "image/jpeg");
    Image north = fetchImage("/satTile.jpg?x=1&y=1&z=1", "image/jpeg");
    ASSERT_EQ(south.width, 256);
    ASSERT_EQ(north.width, 256);
    // The target's y 0 counts from the south, so the same tile is {1, 1} when counted from the
    // north.
    EXPECT_TRUE(isSandy(pixelAt(south, 1, {1, 1}, -25, 134))) << "Australia";
    // Longitude 10 lies at pixel 190 / 360 * 512 = 270, which is in column 1 of z 1.
    EXPECT_TRUE(isSandy(pixelAt(north, 1, {1, 0}, 23, 10))) << "Sahara";
    EXPECT_TRUE(isOceanBlue(pixelAt(north, 1, {1, 0}, 25, 134))) << "Philippine Sea";
}

TEST_F(StandinServerTest, MagnifiedTilesAreSmoothNotBlocky) {
    // At z 10 a source pixel spans 64 tile pixels. Over the Nile valley at Luxor, green fields
    // meet the desert across the tile (no shore: the seas' polygons draw those sharp), yet
    // neighbouring pixels differ by little more than the JPEG noise.
    const int z = 10;
    // This gives column 604 and north row 436, so the target below asks for y = 1023 - 436 = 587.
    TileXY xy = tileContaining(z, 25.7, 32.65);
    Image tile = fetchImage("/satTile.jpg?x=" + std::to_string(xy.x) + "&y=" +
                                std::to_string((1 << z) - 1 - xy.northRow) + "&z=" + std::to_string(z),
                            "image/jpeg");
    ASSERT_EQ(tile.width, 256);
    int largestStep = 0, lowest = 255, highest = 0;
    // The inner loop stops one column short because each pixel is compared with its right
    // neighbour.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 255; ++x) {
            int blue = tile.pixel(x, y)[2];
            largestStep = std::max(largestStep, std::abs(blue - tile.pixel(x + 1, y)[2]));
            lowest = std::min(lowest, blue);
            highest = std::max(highest, blue);
        }
    // Enough contrast is required first, since a tile of one flat colour would pass the smoothness
    // check below without showing anything.
    EXPECT_GE(highest - lowest, 40);
    EXPECT_LE(largestStep, 10);
}

TEST_F(StandinServerTest, TerrainTilesCarryHeights) {
    // A z 0 pixel is 150 km wide: peaks and trenches show only from closer.
    struct Case {
        const char *place;
        double latitude, longitude;
        double minimum, maximum;
        // Lowest zoom level at which the place is checked: 0 means at both levels of the loop
        // below, 6 only at the closer one.
        int fromZoom;
    };
    // The ranges are wide, in metres, because one pixel covers a whole area rather than the exact
    // point.
    const Case cases[] = {
        {"Tibetan Plateau", 32.0, 88.0, 4000, 7000, 0},
        {"Mount Everest", 27.99, 86.93, 5000, 8900, 6},
        {"Mariana Trench", 11.35, 142.2, -11000, -8000, 6},
        {"Null Island", 0.0, 0.0, -5500, -4000, 0},
        {"Sahara", 23.0, 10.0, 0, 2000, 0},
    };
    for (int z : {0, 6}) {
        for (const Case &c : cases) {
            if (z < c.fromZoom)
                continue;
            SCOPED_TRACE(std::string(c.place) + " at z " + std::to_string(z));
            TileXY xy = tileContaining(z, c.latitude, c.longitude);
            Image tile = fetchImage(terrainTarget(z, xy.x, xy.northRow), "image/png");
            ASSERT_EQ(tile.width, 256);
            const uint8_t *p = pixelAt(tile, z, xy, c.latitude, c.longitude);
            EXPECT_EQ(p[3], 255);
            double height = TerrainRGB::decode(p);
            EXPECT_GE(height, c.minimum);
            EXPECT_LE(height, c.maximum);
        }
    }
}

TEST_F(StandinServerTest, TerrainNeedsTheKey) {
    const std::string tile = "/tiles/terrain-rgb/0/0/0.png";
    // Refused are no key, an empty one, a wrong one, a parameter name in capitals, and the right
    // key followed by a second one.
    for (const std::string &query :
         {std::string(), std::string("?key="), std::string("?key=Tq7VbWn2KsPdXe4HuJ9d"),
          std::string("?KEY=") + DEFAULT_TERRAIN_KEY,
          std::string("?key=") + DEFAULT_TERRAIN_KEY + "&key=x"}) {
        SCOPED_TRACE(query);
        auto result = get(tile + query);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 401);
        EXPECT_TRUE(isOneLineOfText(result)) << result->body;
    }
}

TEST_F(StandinServerTest, BadRequestsAreRefusedWithOneLine) {
    const std::string key = std::string("?key=") + DEFAULT_TERRAIN_KEY;
    struct Case {
        std::string target;
        int status;
    };
    // Numbers must be plain decimal digits, so signs, spaces (also when escaped), fractions and
    // hex are refused. Columns and rows must be below 2^z, which makes 2 too large at z 1, and
    // level 19 is too deep for both services. 4294967296 is 2^32, which would become 0 if cut to
    // 32 bits. Malformed terrain targets carry the right key, so that 400 is not hidden by 401.
    // Unknown paths give 404, and dot segments are not resolved.
    const Case cases[] = {
        {"/satTile.jpg", 400},
        {"/satTile.jpg?x=0&y=0", 400},
        {"/satTile.jpg?x=&y=0&z=0", 400},
        {"/satTile.jpg?x=a&y=0&z=0", 400},
        {"/satTile.jpg?x=1.5&y=0&z=1", 400},
        {"/satTile.jpg?x=-1&y=0&z=1", 400},
        {"/satTile.jpg?x=%2B1&y=0&z=1", 400},
        {"/satTile.jpg?x=%201&y=0&z=1", 400},
        {"/satTile.jpg?x=0x1&y=0&z=1", 400},
        {"/satTile.jpg?x=0&y=0&z=19", 400},
        {"/satTile.jpg?x=2&y=0&z=1", 400},
        {"/satTile.jpg?x=0&y=2&z=1", 400},
        {"/satTile.jpg?x=99999999999999999999&y=0&z=0", 400},
        {"/satTile.jpg?x=0&y=0&z=4294967296", 400},
        {"/satTile.jpg?x=0&x=0&y=0&z=0", 400},
        {"/satTile.jpg?x=%zz&y=0&z=0", 400},
        {"/satTile.jpg?x=0&y=0&z=%", 400},
        {"/tiles/terrain-rgb/0/0/0.jpg" + key, 400},
        {"/tiles/terrain-rgb/0/0.png" + key, 400},
        {"/tiles/terrain-rgb/0/0/0/0.png" + key, 400},
        {"/tiles/terrain-rgb/1//0.png" + key, 400},
        {"/tiles/terrain-rgb/a/0/0.png" + key, 400},
        {"/tiles/terrain-rgb/1/0/-1.png" + key, 400},
        {"/tiles/terrain-rgb/19/0/0.png" + key, 400},
        {"/tiles/terrain-rgb/1/2/0.png" + key, 400},
        {"/tiles/terrain-rgb/1/0/2.png" + key, 400},
        {"/tiles/terrain-rgb/1/0/999999999999.png" + key, 400},
        {"/tiles/terrain-rgb/" + key, 400},
        {"/", 404},
        {"/satTile.png?x=0&y=0&z=0", 404},
        {"/tiles/terrain/0/0/0.png" + key, 404},
        {"/satTile.jpg/../satTile.jpg?x=0&y=0&z=0", 404},
        {"/" + std::string(9000, 'a'), 414},
    };
    for (const Case &c : cases) {
        // Shortened because one target is over 9000 characters long.
        SCOPED_TRACE(c.target.substr(0, 80));
        auto result = get(c.target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_TRUE(isOneLineOfText(result)) << result->body;
    }

    httplib::Client client("127.0.0.1", server->port());
    // Even a valid tile target is refused when the method is POST.
    auto posted = client.Post("/satTile.jpg?x=0&y=0&z=0", "", "text/plain");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 405);
    EXPECT_TRUE(isOneLineOfText(posted)) << posted->body;
}

TEST_F(StandinServerTest, TilesAreServedFromTheDiskCacheOnceMade) {
    auto satellite = server->service<SatelliteTileService>();
    // No other test may ask for this tile, or the first request here would already be a hit.
    const std::string target = "/satTile.jpg?x=70&y=80&z=7";
    // The counters run on through the suite, so the checks below compare with these starting
    // values.
    uint64_t rendered = satellite->tilesRendered(), hits = satellite->diskCache().hits();

    auto first = get(target);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get_header_value(TileService::CACHE_STATUS_HEADER), "miss");
    EXPECT_EQ(satellite->tilesRendered(), rendered + 1);

    auto second = get(target);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->get_header_value(TileService::CACHE_STATUS_HEADER), "hit");
    EXPECT_EQ(satellite->tilesRendered(), rendered + 1);
    EXPECT_EQ(satellite->diskCache().hits(), hits + 1);
    EXPECT_EQ(second->body, first->body);
    EXPECT_EQ(second->get_header_value("Content-Type"), "image/jpeg");

    // A restarted server finds the tile on disk too.
    StandinConfig config = server->config();
    // The copied settings name the same cache folder, so this second server finds what the first
    // one wrote.
    auto restarted = StandinServer::startEmbedded(config);
    ASSERT_NE(restarted, nullptr);
    auto third = get(*restarted, target);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->body, first->body);
    // A new server counts from zero, so this shows that the tile came from disk and was not
    // rendered again.
    EXPECT_EQ(restarted->service<SatelliteTileService>()->tilesRendered(), 0u);
}

TEST_F(StandinServerTest, ConcurrentRequestsForOneNewTileAllGetIt) {
    const std::string target = terrainTarget(8, 201, 99);
    // Sized before the threads start, so the strings do not move. Each thread writes only its own
    // element, and no lock is needed.
    std::vector<std::string> bodies(8);
    std::vector<std::thread> clients;
    for (std::string &body : bodies)
        clients.emplace_back([&] {
            auto result = get(target);
            // A failed request leaves the string empty, which the main thread reports after
            // joining.
            if (result && result->status == 200)
                body = result->body;
        });
    // The bodies may be read only once all threads have finished writing them.
    for (std::thread &client : clients)
        client.join();
    for (const std::string &body : bodies) {
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(body, bodies.front());
    }
    auto cached = get(target);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->get_header_value(TileService::CACHE_STATUS_HEADER), "hit");
    EXPECT_EQ(cached->body, bodies.front());
}

// Does not use the fixture above, whose setup insists on the map data.
TEST(StandinServerWithoutData, StartsAndAnswers503PerService) {
    TemporaryDirectory empty;
    StandinConfig config;
    config.dataDirectory = empty.path / "nothing-here";
    config.cacheDirectory = empty.path / "cache";
    auto server = StandinServer::startEmbedded(config);
    ASSERT_NE(server, nullptr);
    httplib::Client client("127.0.0.1", server->port());

    struct Case {
        std::string target;
        int status;
    };
    // Key and range are checked before the data: a wrong key still gives 401 and level 30 gives
    // 400, while valid requests give 503.
    const Case cases[] = {
        {"/satTile.jpg?x=0&y=0&z=0", 503},
        {std::string("/tiles/terrain-rgb/0/0/0.png?key=") + DEFAULT_TERRAIN_KEY, 503},
        {"/tiles/terrain-rgb/0/0/0.png?key=wrong", 401},
        {"/satTile.jpg?x=0&y=0&z=30", 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        auto result = client.Get(c.target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_TRUE(isOneLineOfText(result)) << result->body;
    }
}

TEST(StandinServerLifecycle, TakesAFreePortRefusesATakenOneAndStopsCleanly) {
    TemporaryDirectory empty;
    StandinConfig config;
    config.dataDirectory = empty.path;
    config.cacheDirectory.clear();
    StandinServer first(config);
    ASSERT_TRUE(first.start());
    EXPECT_GT(first.port(), 0);
    EXPECT_EQ(first.url(), "http://127.0.0.1:" + std::to_string(first.port()));
    // Starting a server that already runs reports failure.
    EXPECT_FALSE(first.start());

    // The first server still holds this port, so the second must fail to start rather than move
    // elsewhere.
    config.port = first.port();
    StandinServer second(config);
    EXPECT_FALSE(second.start());
    // Unless told to take any free port then, as embedded stand-ins are.
    config.anyPortWhenTaken = true;
    StandinServer third(config);
    ASSERT_TRUE(third.start());
    EXPECT_NE(third.port(), first.port());
    EXPECT_GT(third.port(), 0);

    // Kept before stopping, because a stopped server reports port 0.
    int port = first.port();
    first.stop();
    EXPECT_FALSE(first.isRunning());
    EXPECT_EQ(first.port(), 0);
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(1);
    // The result is false when no response arrives at all, so this shows that nothing answers on
    // the old port.
    EXPECT_FALSE(client.Get("/"));
    // Stopping a second time must do no harm.
    first.stop();
}

} // namespace
} // namespace qz
