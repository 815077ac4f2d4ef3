/*
 * Checks how the address of the flight data service is chosen and when a local server is started
 * for it. Each case writes a settings file, parses arguments and calls
 * FlightDataEndpoint::configure with a tile server that may or may not be running. The result is
 * compared by its URLs, by whether it owns a server, and by the message it leaves.
 */
#include "Platform/FlightDataEndpoint.h"

#include "Platform/UserDefaults.h"
#include "StandinServer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quorza {
namespace {

namespace fs = std::filesystem;

TEST(FlightDataEndpointTest, TheCommandLineThenTheSettingsThenAStandin) {
    const fs::path settings = fs::temp_directory_path() / ("qz-feed-" + std::to_string(getpid()) + ".json");
    auto tiles = qz::StandinServer::startEmbedded();
    ASSERT_NE(tiles, nullptr);
    // Marks rows that expect a newly started server, whose URL is not known until configure has
    // run.
    const std::string OWN = "own stand-in";
    struct Case {
        const char *name;
        std::vector<std::string> arguments;
        const char *settingsFile;
        // Borrowed from tiles, which lives until the end of the test; null means that no server is
        // there to share.
        const qz::StandinServer *running;
        std::string expected;
        bool complains = false;
    };
    // An empty address in the settings counts as not set and draws no message, while a wrong
    // scheme or a number is reported and then passed over.
    const Case cases[] = {
        {"command line wins",
         {"--feed-url", "https://feed.example/"},
         R"({"flightDataEndpoint":"https://x.example"})",
         tiles.get(),
         "https://feed.example"},
        {"settings", {}, R"({"flightDataEndpoint":"https://x.example/"})", tiles.get(), "https://x.example"},
        {"the tiles' stand-in", {}, nullptr, tiles.get(), tiles->url()},
        {"a stand-in of its own", {}, R"({"flightDataEndpoint":""})", nullptr, OWN},
        {"no web address",
         {},
         R"({"flightDataEndpoint":"ftp://x.example"})",
         tiles.get(),
         tiles->url(),
         true},
        {"a number", {}, R"({"flightDataEndpoint":42})", tiles.get(), tiles->url(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(settings);
        // The stream is a temporary, so the file is flushed and closed before the store below
        // opens it.
        if (c.settingsFile)
            std::ofstream(settings) << c.settingsFile;
        qz::UserDefaults defaults(settings);
        std::string error, message;
        auto commandLine = CommandLine::parse(c.arguments, error);
        ASSERT_TRUE(commandLine) << error;
        auto endpoint = FlightDataEndpoint::configure(*commandLine, defaults, c.running, message);
        EXPECT_EQ(message.empty(), !c.complains) << message;
        EXPECT_EQ(endpoint.standin() != nullptr, c.expected == OWN);
        EXPECT_EQ(endpoint.baseURL(), c.expected == OWN ? endpoint.standin()->url() : c.expected);
        EXPECT_EQ(endpoint.apiURL(), endpoint.baseURL() + "/api.php");
        std::ifstream file(settings);
        const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A missing file reads as empty text, so this also catches a settings file created by
        // configure.
        EXPECT_EQ(stored, c.settingsFile ? c.settingsFile : "") << "nothing is written";
    }
    fs::remove(settings);
}

} // namespace
} // namespace quorza
