/*
 * Checks how the sources of satellite and terrain tiles are chosen from the command line, the
 * settings file and a local server. TileEndpoints::configure takes the parsed arguments and the
 * settings store, starts the server if a service needs it, and returns map options with the URLs,
 * cache names and key to use. Unusable values are gathered into one line of message instead of
 * failing. The returned object is kept while its server is examined, and the settings file must
 * stay as it was.
 */
#include "Platform/TileEndpoints.h"

#include "EmbeddedStandin.h"
#include "MBTilesFixture.h"
#include "Platform/UserDefaults.h"
#include "StandinServer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace quorza {
namespace {

namespace fs = std::filesystem;

// Each service is decided on its own: naming only the satellite tiles still leaves terrain to the
// local server, and the server is absent only when both are named.
TEST(TileEndpointsTest, StartsTheStandinOnlyForServicesNamedNowhere) {
    // Marks a URL that is known only once configure has started the server.
    const std::string STANDIN = "standin";
    struct Case {
        const char *name;
        std::vector<std::string> arguments;
        const char *settingsFile; // JSON, or null for none
        std::string satellite;    // STANDIN: the stand-in's URL
        std::string terrain;
        // Serves twice: it says whether a server is expected and which terrain key that server
        // must accept.
        std::string standinKey; // empty: no stand-in expected
    };
    // The command line replaces only what it names, so the terrain address from the settings
    // survives beside a satellite address from the arguments. A key alone names no service: both
    // tile kinds stay local, and the server takes over that key. A tile template goes into the
    // options unchanged, braces included.
    const Case cases[] = {
        {"nothing configured", {}, nullptr, STANDIN, STANDIN, qz::DEFAULT_TERRAIN_KEY},
        {"satellite on the command line",
         {"--tiles-url", "https://tiles.example"},
         nullptr,
         "https://tiles.example",
         STANDIN,
         qz::DEFAULT_TERRAIN_KEY},
        {"both on the command line",
         {"--tiles-url", "https://tiles.example", "--terrain-url", "https://terrain.example"},
         nullptr,
         "https://tiles.example",
         "https://terrain.example",
         ""},
        {"both in the settings",
         {},
         R"({"satelliteTileEndpoint": "https://a.example", "terrainTileEndpoint": "https://b.example"})",
         "https://a.example",
         "https://b.example",
         ""},
        {"command line over settings",
         {"--tiles-url", "https://c.example"},
         R"({"satelliteTileEndpoint": "https://a.example", "terrainTileEndpoint": "https://b.example"})",
         "https://c.example",
         "https://b.example",
         ""},
        {"the stand-in takes the key in use", {"--terrain-key", "k3y"}, nullptr, STANDIN, STANDIN, "k3y"},
        {"a key from the settings", {}, R"({"terrainTileAPIKey": "fromFile"})", STANDIN, STANDIN, "fromFile"},
        {"a tile URL template",
         {"--tiles-url", "http://127.0.0.1:9/{z}/{x}/{-y}.jpg"},
         nullptr,
         "http://127.0.0.1:9/{z}/{x}/{-y}.jpg",
         STANDIN,
         qz::DEFAULT_TERRAIN_KEY},
    };
    const fs::path directory =
        fs::temp_directory_path() / ("quorza3d-endpoints-" + std::to_string(::getpid()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, since a settings file left by the previous one would be read by a
        // case that expects none.
        fs::remove_all(directory);
        fs::create_directories(directory);
        const fs::path settings = directory / "settings.json";
        // Written and closed within this statement, before the store below reads it.
        if (c.settingsFile)
            std::ofstream(settings) << c.settingsFile;
        // Shared, because the map options hold on to the same store; the comparison further down
        // is of pointers, not of contents.
        auto defaults = std::make_shared<qz::UserDefaults>(settings);
        std::string error, message;
        const auto commandLine = CommandLine::parse(c.arguments, error);
        ASSERT_TRUE(commandLine) << error;

        const TileEndpoints endpoints = TileEndpoints::configure(*commandLine, defaults, message);
        EXPECT_EQ(message, "");
        // Ends the test on a mismatch, as the checks below would otherwise run against the wrong
        // kind of result.
        ASSERT_EQ(endpoints.standin() != nullptr, !c.standinKey.empty());
        const std::string standinURL = endpoints.standin() ? endpoints.standin()->url() : "";
        if (endpoints.standin()) {
            EXPECT_TRUE(endpoints.standin()->isRunning());
            // Server and map options must agree on the key, or terrain requests would be made with
            // one the server does not expect.
            EXPECT_EQ(endpoints.standin()->config().terrainKey, c.standinKey);
            // A steady port keeps the tile URLs of one run like the last one's.
            EXPECT_EQ(endpoints.standin()->config().port, qz::EMBEDDED_STANDIN_PORT);
            // rfind from position 0 matches only at the very start, so this tests the prefix: the
            // server is reached over loopback.
            EXPECT_EQ(standinURL.rfind("http://127.0.0.1:", 0), 0u) << standinURL;
        }
        const qz::MapOptions &options = endpoints.mapOptions();
        // When both tile kinds are local they share one server, and so one URL.
        EXPECT_EQ(options.satelliteTileEndpoint, c.satellite == STANDIN ? standinURL : c.satellite);
        EXPECT_EQ(options.terrainTileEndpoint, c.terrain == STANDIN ? standinURL : c.terrain);
        // The stand-in's tiles are cached under its name, not its port; real services under their URL.
        EXPECT_EQ(options.satelliteTileSourceName,
                  c.satellite == STANDIN ? qz::EMBEDDED_STANDIN_SOURCE_NAME : "");
        EXPECT_EQ(options.terrainTileSourceName,
                  c.terrain == STANDIN ? qz::EMBEDDED_STANDIN_SOURCE_NAME : "");
        // With both services named elsewhere and no key given, the options still carry the default
        // key.
        EXPECT_EQ(options.terrainTileAPIKey, c.standinKey.empty() ? qz::DEFAULT_TERRAIN_KEY : c.standinKey);
        EXPECT_EQ(options.userDefaults, defaults);
        // Command-line and stand-in values are for this run only.
        std::ifstream file(settings);
        const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Comparing the whole text shows that configure wrote nothing back; where no file was
        // made, reading gives an empty string.
        EXPECT_EQ(stored, c.settingsFile ? c.settingsFile : "");
    }
    fs::remove_all(directory);
}

// Settings are edited by hand: values of the wrong kind, or no web address, are passed over with
// one line, and the built-in service serves the globe instead.
TEST(TileEndpointsTest, UnusableSettingsLeaveTheStandinInCharge) {
    const fs::path directory =
        fs::temp_directory_path() / ("quorza3d-bad-endpoints-" + std::to_string(::getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    // One bad value of each sort: a number and an array where text belongs, an address without a
    // scheme, and a package path that does not exist.
    std::ofstream(directory / "settings.json")
        << R"({"satelliteTileEndpoint": 42, "terrainTileEndpoint": "tiles.example", "terrainTileAPIKey": [1],)"
        << R"( "satelliteTileMBTiles": "/nonexistent/world.mbtiles"})";
    auto defaults = std::make_shared<qz::UserDefaults>(directory / "settings.json");
    std::string error, message;
    const auto commandLine = CommandLine::parse({}, error);
    ASSERT_TRUE(commandLine) << error;

    const TileEndpoints endpoints = TileEndpoints::configure(*commandLine, defaults, message);
    // Asserted first, because the lines below read the URL through this pointer.
    ASSERT_TRUE(endpoints.standin());
    EXPECT_EQ(endpoints.mapOptions().satelliteTileEndpoint, endpoints.standin()->url());
    EXPECT_EQ(endpoints.mapOptions().terrainTileEndpoint, endpoints.standin()->url());
    // The array is not used as a key, so the default one stays in force.
    EXPECT_EQ(endpoints.mapOptions().terrainTileAPIKey, qz::DEFAULT_TERRAIN_KEY);
    EXPECT_NE(message.find("'tiles.example'"), std::string::npos) << message;
    // The message gives the setting's name and its value as text, even though the value is a
    // number, so that the entry can be found in the file.
    EXPECT_NE(message.find("satelliteTileEndpoint '42'"), std::string::npos) << message;
    EXPECT_NE(message.find("'/nonexistent/world.mbtiles'"), std::string::npos) << message;
    EXPECT_EQ(endpoints.mapOptions().satelliteTileSourceName, qz::EMBEDDED_STANDIN_SOURCE_NAME);
    // Three complaints are expected above, yet they have to share a single line.
    EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
    fs::remove_all(directory);
}

// A package that opens takes the place of the service; tiles are cached under the package's name.
// A template that lacks a field is passed over with one line.
TEST(TileEndpointsTest, PackagesAndTemplatesChooseTheTiles) {
    const fs::path directory =
        fs::temp_directory_path() / ("quorza3d-packages-" + std::to_string(::getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    const fs::path package = directory / "world.mbtiles";
    // A single tile with a few bytes of data is enough, since the package only has to open here;
    // no picture is decoded.
    qz::writePackage(package, {{0, 0, 0, {0x89, 'P', 'N', 'G'}}});
    auto defaults = std::make_shared<qz::UserDefaults>(directory / "settings.json");
    std::string error, message;
    // The package and a valid satellite template are given together to show that the package wins.
    // The terrain template has {z} and {y} but no {x}, so it could not tell the tiles of one row
    // apart.
    const auto commandLine = CommandLine::parse({"--tiles-mbtiles", package.string(), "--tiles-url",
                                                 "https://sat.example/{z}/{x}/{y}.jpg", "--terrain-url",
                                                 "https://dem.example/{z}/{y}.png"},
                                                error);
    ASSERT_TRUE(commandLine) << error;

    const TileEndpoints endpoints = TileEndpoints::configure(*commandLine, defaults, message);
    // Needed for two reasons here: it serves the tiles of the package, and it replaces the refused
    // terrain template.
    ASSERT_TRUE(endpoints.standin());
    const qz::MapOptions &options = endpoints.mapOptions();
    EXPECT_EQ(options.satelliteTileEndpoint, endpoints.standin()->url());
    // Only the beginning is compared, so the name may carry more after the path. Unlike the
    // server's general name, it differs from package to package, which keeps their cached tiles
    // apart.
    EXPECT_EQ(options.satelliteTileSourceName.rfind("mbtiles:" + package.string(), 0), 0u)
        << options.satelliteTileSourceName;
    EXPECT_EQ(options.terrainTileEndpoint, endpoints.standin()->url());
    // Only the terrain template is at fault; the satellite template that lost to the package is
    // well formed.
    EXPECT_NE(message.find("no tile URL template"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    fs::remove_all(directory);
}

} // namespace
} // namespace quorza
