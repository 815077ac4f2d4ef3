/*
 * Checks how requests are built and how replies are judged. Most tests hand made-up replies
 * straight to screen(), which decides success, updates the blocked flag in the user defaults and
 * sets the server clock, so they need no network. The device clock is a plain number that the
 * tests move by hand. The last test sends a real request to an embedded server on the same machine
 * and checks that the same state comes out at the end of the whole path.
 */
#include "NetworkManager.h"

#include "FlightDataDecoder.h"
#include "Platform/Net/URLSession.h"
#include "Platform/UserDefaults.h"
#include "StandinServer.h"

#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quorza {
namespace {

namespace fs = std::filesystem;

class NetworkManagerTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run side by side from sharing one defaults file.
    fs::path file = fs::temp_directory_path() / ("qz-network-" + std::to_string(getpid()) + ".json");
    std::shared_ptr<qz::UserDefaults> defaultsStore = std::make_shared<qz::UserDefaults>(file);
    qz::UserDefaults &defaults = *defaultsStore;
    double deviceTime = 1000;
    // The callback reads deviceTime at the moment of the call, so assigning to the field is enough
    // to move the manager's clock. "42" is the version that later shows up in the request header.
    NetworkManager manager{defaultsStore, "42", [this] {
                               return deviceTime;
                           }};

    // Removing a file that was never written is not an error for fs::remove.
    ~NetworkManagerTest() override { fs::remove(file); }

    static qz::HTTPURLResponse reply(int status, qz::HTTPHeaderFields headers = {}) {
        return {*qz::URL::fromString("http://127.0.0.1/api.php"), status, std::move(headers)};
    }
};

TEST_F(NetworkManagerTest, BuildsTheQueryFromTheParameters) {
    struct Case {
        const char *name;
        NetworkManager::Parameters parameters;
        std::string expected;
    };
    // The expected strings list the parameters by key, so callsign comes before r although r is
    // given first. In "A&B=C D+" the ampersand, equals sign, space and plus become %26, %3D, %20
    // and %2B; left bare, the first two would split the value into further parameters.
    const Case cases[] = {
        {"no parameters: the bare base URL", {}, "https://feed.example/api.php"},
        {"integers as plain digits", {{"type", std::int64_t(98)}}, "https://feed.example/api.php?type=98"},
        {"strings encoded, separators included",
         {{"r", std::string("positions")}, {"callsign", std::string("A&B=C D+")}},
         "https://feed.example/api.php?callsign=A%26B%3DC%20D%2B&r=positions"},
        {"a pair that is not UTF-8 is left out",
         {{"adshex", std::string("\xff\xfe")}, {"r", std::string("flightpath")}},
         "https://feed.example/api.php?r=flightpath"},
        {"bounds keep their commas",
         {{"bounds", NetworkManager::boundsParameter(51.5, -0.25, 10, -3.125)}},
         "https://feed.example/api.php?bounds=51.5,-0.25,10,-3.125"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NetworkManager::urlString("https://feed.example/api.php", c.parameters), c.expected)
            << c.name;
}

TEST_F(NetworkManagerTest, BoundsAreWrittenInTheirShortestExactForm) {
    // As doubles, 0.1 + 0.2 is not 0.3 but 0.30000000000000004, so rounding to fewer digits would
    // show up here. Whole numbers are written without a decimal point.
    const double latitude = 0.1 + 0.2;
    auto bounds = NetworkManager::boundsParameter(latitude, -90, 179.99999999999997, -180);
    EXPECT_EQ(bounds, "0.30000000000000004,-90,179.99999999999997,-180");
}

TEST_F(NetworkManagerTest, OnlyStatus200To202Succeeds) {
    // 203 and 204 fail too, although HTTP counts them among the successful codes.
    const std::pair<int, bool> cases[] = {{200, true},  {201, true},  {202, true},  {203, false},
                                          {204, false}, {304, false}, {404, false}, {503, false}};
    for (auto [status, succeeds] : cases) {
        // The body is the same for each status, so the status alone decides. Data is handed on
        // exactly when the reply succeeds, which lets callers read it after checking success.
        auto [success, data] = manager.screen(NetworkManager::Data{'{', '}'}, reply(status), false);
        EXPECT_EQ(success, succeeds) << status;
        EXPECT_EQ(data.has_value(), succeeds) << status;
    }
    EXPECT_FALSE(manager.screen(NetworkManager::Data{'{', '}'}, reply(200), true).first)
        << "a transport error fails whatever the status";
}

TEST_F(NetworkManagerTest, TheBlockedFlagFollowsTheLatestReply) {
    manager.screen(std::nullopt, reply(200, {{"x-qz-disabled", ""}}), false);
    EXPECT_TRUE(defaults.boolForKey(NetworkManager::BLOCKED_DEFAULTS_KEY));
    // A reply without the header clears the flag, even when the reply itself is a failure.
    manager.screen(std::nullopt, reply(500), false);
    EXPECT_FALSE(defaults.boolForKey(NetworkManager::BLOCKED_DEFAULTS_KEY));

    // The flag is taken from a failed reply as well, and the header name matches in either case.
    manager.screen(std::nullopt, reply(503, {{"X-QZ-Disabled", "1"}}), false);
    manager.screen(std::nullopt, std::nullopt, true);
    EXPECT_TRUE(defaults.boolForKey(NetworkManager::BLOCKED_DEFAULTS_KEY))
        << "no reply at all changes nothing";
}

TEST_F(NetworkManagerTest, TheServerClockComesFromTheTimeHeader) {
    EXPECT_EQ(manager.serverNow(), 1000) << "before any reply the device clock is the server's";
    deviceTime = 112.5;
    // The offset is device time minus server time, 112.5 - 100 = 12.5. It is subtracted from later
    // device times, so at 200 the server's clock reads 200 - 12.5 = 187.5.
    manager.screen(std::nullopt, reply(200, {{"x-qz-s-time", "100"}}), false);
    EXPECT_EQ(manager.serverTime(), 100);
    EXPECT_EQ(manager.serverTimeOffset(), 12.5);
    deviceTime = 200;
    EXPECT_EQ(manager.serverNow(), 187.5);

    // The header has to be a whole number in plain digits: 100.5 and 1e3 are refused although they
    // are numbers, and the twenty nines do not fit in 64 bits.
    for (const char *unusable : {"", "100.5", "abc", "1e3", "99999999999999999999"})
        manager.screen(std::nullopt, reply(200, {{"x-qz-s-time", unusable}}), false);
    manager.screen(std::nullopt, reply(200), false);
    EXPECT_EQ(manager.serverTime(), 100) << "unusable or missing headers leave the clock";
    EXPECT_EQ(manager.serverTimeOffset(), 12.5);
}

TEST_F(NetworkManagerTest, AMalformedURLFailsAtOnceWithoutATask) {
    auto session = qz::URLSession::make(qz::URLSessionConfiguration{});
    int calls = 0;
    auto task = manager.request("not a url", {}, *session, [&](bool success, auto data) {
        ++calls;
        EXPECT_FALSE(success);
        EXPECT_FALSE(data);
    });
    // No task comes back, yet the completion has already run once by the time request() returns;
    // nothing here waits for it.
    EXPECT_EQ(task, nullptr);
    EXPECT_EQ(calls, 1);
}

// The client and the stand-in over loopback: the version header goes out, the clock and the flag
// come back, and the reply decodes.
TEST_F(NetworkManagerTest, TalksToTheStandinOverLoopback) {
    qz::StandinConfig config;
    config.cacheDirectory.clear();
    // The compiler joins the two adjacent literals, so the macro has to expand to a string
    // literal.
    config.flightData.aircraftJSON = QZ_STANDIN_FIXTURES "/aircraft.json";
    // A fixed clock lets the server time be compared for equality at the end.
    config.flightData.clock = [] {
        return 1797200000.0;
    };
    config.flightData.faults.disabled = true;
    // The receiver's aircraft only: in December Santa's sleigh would join them.
    config.flightData.santa.mode = qz::SantaMode::off;
    auto standin = qz::StandinServer::startEmbedded(config);
    ASSERT_NE(standin, nullptr);
    auto session = qz::URLSession::make(qz::URLSessionConfiguration{});
    // The completion may run on another thread, so its result crosses over through a promise. A
    // second call would throw, as a promise takes one value.
    std::promise<std::pair<bool, std::optional<NetworkManager::Data>>> reply;
    auto task = manager.request(standin->url() + "/api.php", {{"r", std::string("positions")}}, *session,
                                [&](bool success, auto data) {
                                    reply.set_value({success, std::move(data)});
                                });
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->originalRequest().value("X-QZ-VERSION"), "42");
    auto future = reply.get_future();
    // Bounded, so a reply that never comes fails the test instead of hanging it.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    auto [success, data] = future.get();
    // Must hold before data is dereferenced below, since a failed request carries none.
    ASSERT_TRUE(success);
    auto records = FlightDataDecoder::positions(*data);
    ASSERT_TRUE(records);
    EXPECT_EQ(records->size(), 4u);
    // Clock and flag are read without further waiting, so they must be in place before the
    // completion runs.
    EXPECT_EQ(manager.serverTime(), 1797200000.0);
    EXPECT_TRUE(defaults.boolForKey(NetworkManager::BLOCKED_DEFAULTS_KEY));
}

} // namespace
} // namespace quorza
