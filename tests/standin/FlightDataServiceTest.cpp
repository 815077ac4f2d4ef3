/*
 * Runs the flight data service inside an embedded server and checks its answers over real HTTP on
 * the loopback. The WorldTrafficTest cases share one server with simulated traffic, listed under
 * type "1", and a clock they can move. The fault and receiver tests start a fresh server for each
 * case and feed it a recording, from a file or from a small feed of their own; that traffic is
 * listed under type "2". flightConfig, get and planesOf carry a test from configuration to parsed
 * records, and a pinned clock makes times and positions exact enough to compare.
 */
#include "FlightDataService.h"
#include "Platform/Image/ImageDecoder.h"
#include "StandinServer.h"
#include "StandinTestSupport.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

namespace qz {
namespace {

constexpr double NOW = 1797200000; // a Sunday afternoon in Europe, December 2026
const std::string FIXTURES = QZ_STANDIN_FIXTURES;

// A caller's own clock is kept; without one, time stands still at NOW, so tests can compare time
// headers and fix times with constants.
StandinConfig flightConfig(FlightDataConfig flightData = {}) {
    StandinConfig config;
    config.cacheDirectory.clear();
    if (!flightData.clock)
        flightData.clock = [] {
            return NOW;
        };
    config.flightData = std::move(flightData);
    return config;
}

httplib::Result get(const StandinServer &server, const std::string &target) {
    httplib::Client client("127.0.0.1", server.port());
    // The target goes out as written, so the escape in "B%20W" and the commas in bounds reach the
    // server exactly as the test spells them.
    client.set_url_encode(false);
    client.set_read_timeout(30);
    return client.Get(target);
}

nlohmann::json planesOf(const httplib::Result &result) {
    EXPECT_TRUE(result && result->status == 200);
    // With exceptions turned off, a body that is not JSON becomes a discarded value, and the check
    // below then shows the start of the body.
    auto document = nlohmann::json::parse(result->body, nullptr, false);
    EXPECT_TRUE(document.is_object() && document["success"] == true) << result->body.substr(0, 200);
    return document["payload"]["planes"];
}

// Every record has what a client needs, with the types the wire format gives.
void expectWellFormed(const nlohmann::json &planes) {
    for (const auto &[type, group] : planes.items()) {
        EXPECT_NO_THROW((void)std::stoi(type));
        for (const auto &[id, record] : group.items()) {
            // A failed ASSERT leaves this helper but not the test that called it, so the caller's
            // own checks still run.
            for (const char *key : {"lat", "lon", "altitude", "speed", "heading"})
                ASSERT_TRUE(record[key].is_number()) << id << " " << key;
            ASSERT_TRUE(record["mtime"].is_string()) << id;
            EXPECT_LE(std::abs(record["lat"].get<double>()), 90);
            EXPECT_LE(std::abs(record["lon"].get<double>()), 180);
            EXPECT_GE(record["altitude"].get<double>(), 0);
            int model = record["model"];
            EXPECT_TRUE(model >= 1 && model <= 9) << id;
        }
    }
}

// Starts the server once for the suite, so the tests must not depend on each other's changes to
// it. The one thing they alter is the clock, which SetUp puts back.
class WorldTrafficTest : public ::testing::Test {
protected:
    static inline std::unique_ptr<StandinServer> server;
    static inline double clock = NOW;

    static void SetUpTestSuite() {
        FlightDataConfig flightData;
        // The lambda reads the static variable when it is called, so assigning to clock moves time
        // for the server that is already running.
        flightData.clock = [] {
            return clock;
        };
        server = StandinServer::startEmbedded(flightConfig(flightData));
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        ASSERT_NE(server, nullptr);
        clock = NOW;
        // A fatal failure here keeps the test body from running, so missing airport or airline
        // lists show up as this message and not as a string of failed counts.
        ASSERT_NE(server->service<FlightDataService>()->source(), nullptr)
            << "no airport or airline list: run scripts/fetch-data.sh";
    }
};

TEST_F(WorldTrafficTest, ABusyHourHasTensOfThousandsOfRealisticAircraft) {
    auto result = get(*server, "/api.php?r=positions");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->get_header_value("x-qz-s-time"), std::to_string(std::int64_t(NOW)));
    auto planes = planesOf(result);
    expectWellFormed(planes);
    const auto &flights = planes["1"];
    int airborne = 0, atFlightLevel = 0;
    std::set<int> models;
    for (const auto &[id, record] : flights.items()) {
        double feet = record["altitude"], knots = record["speed"];
        int model = record["model"];
        // Recorded before the ground check, so parked aircraft count towards the nine models as
        // well. Since expectWellFormed keeps models within 1 to 9, nine different values mean that
        // none is absent.
        models.insert(model);
        if (feet <= 0)
            continue;
        ++airborne;
        // Airliners cruise at whole flight levels; nothing flies faster than its type can.
        if (model != 6 && model != 7 && record["vert_rate"] == 0) {
            // A vertical rate of zero marks level flight: 35000 ft passes the check below, 35500
            // ft would leave a remainder of 500 and fail. Models 6 and 7 are exempt from it and
            // have their own, lower speed limits.
            ++atFlightLevel;
            EXPECT_EQ(std::fmod(feet, 1000.0), 0) << id;
            EXPECT_GE(feet, 3000) << id;
        }
        EXPECT_LT(knots, model == 6 ? 130 : model == 7 ? 160 : model == 4 ? 330 : 540) << id;
    }
    EXPECT_GT(airborne, 15000);
    EXPECT_LT(airborne, 22000);
    EXPECT_GT(atFlightLevel, airborne / 3);
    EXPECT_EQ(models.size(), 9u) << "every model family flies";
}

TEST_F(WorldTrafficTest, TheSameSeedAndClockGiveTheSameSkyAndAircraftMoveAtTheirSpeed) {
    auto first = get(*server, "/api.php?r=positions");
    FlightDataConfig again;
    again.clock = [] {
        return NOW;
    };
    // A second server with the same default seed and its own fixed clock. The bodies are compared
    // as text, so the order of the aircraft and the formatting of numbers have to match too.
    auto twin = StandinServer::startEmbedded(flightConfig(again));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(get(*twin, "/api.php?r=positions")->body, first->body);

    // Moves the shared server one minute ahead. The first answer was fetched before this and keeps
    // the earlier positions.
    clock = NOW + 60;
    auto later = planesOf(get(*server, "/api.php?r=positions"))["1"];
    int compared = 0;
    // Kept in a named variable because items() refers to the object it walks; a temporary would be
    // gone before the loop ran.
    const auto earlier = planesOf(first)["1"];
    for (const auto &[id, before] : earlier.items()) {
        // Keeps aircraft that are level at the same height of at least 20000 ft in both answers,
        // since speed may change during a climb or descent and the check needs it steady.
        if (!later.contains(id) || before["vert_rate"] != 0 || later[id]["vert_rate"] != 0 ||
            before["altitude"] < 20000 || later[id]["altitude"] != before["altitude"])
            continue;
        // Cruising: the distance flown matches the ground speed within a few percent.
        double lat1 = before["lat"].get<double>() * M_PI / 180,
               lat2 = later[id]["lat"].get<double>() * M_PI / 180;
        // This needs no wrapping at the 180th meridian: just the cosine of the difference is used,
        // and that is the same a full turn away.
        double dLon = (later[id]["lon"].get<double>() - before["lon"].get<double>()) * M_PI / 180;
        // Great-circle distance from the spherical law of cosines. Rounding can push the sum
        // slightly above 1 for points close together, and acos would then give NaN, hence the
        // clamp.
        double nm = std::acos(std::clamp(std::sin(lat1) * std::sin(lat2) +
                                             std::cos(lat1) * std::cos(lat2) * std::cos(dLon),
                                         -1.0, 1.0)) *
                    3440.065;
        // Uses the records' own fix times, as a fix need not be exactly as old as the answer that
        // lists it. At 480 knots, 60 seconds make 8 nm, and the tolerance is then 0.5 nm.
        double seconds =
            std::stod(later[id]["mtime"].get<std::string>()) - std::stod(before["mtime"].get<std::string>());
        EXPECT_NEAR(nm, before["speed"].get<double>() * seconds / 3600, 0.05 * nm + 0.1) << id;
        ++compared;
    }
    // Guards against a filter so strict that the loop passes without comparing much.
    EXPECT_GT(compared, 50);
}

TEST_F(WorldTrafficTest, MetadataAndFlightPathDescribeTheListedFlight) {
    auto planes = planesOf(get(*server, "/api.php?r=positions"))["1"];
    std::string id;
    // The last match wins; which one does not matter. A flight at 35000 ft with a route is well
    // under way, so its departure lies before NOW and its arrival after it, as checked below.
    for (const auto &[key, record] : planes.items())
        if (record.contains("route") && record["altitude"] == 35000)
            id = key;
    ASSERT_FALSE(id.empty());
    const auto &record = planes[id];

    auto metadata = nlohmann::json::parse(get(*server, "/api.php?r=aircraftMetadata&adshex=" + id)->body);
    ASSERT_EQ(metadata["success"], true);
    const auto &payload = metadata["payload"];
    EXPECT_EQ(payload["route"], record["route"]);
    EXPECT_EQ(payload["callsign"], record["callsign"]);
    const auto &status = payload["statusData"];
    EXPECT_EQ(status["departureApt"].get<std::string>() + "-" + status["arrivalApt"].get<std::string>(),
              record["route"]);
    for (const char *key : {"depSchdUTC", "depActUTC", "arrSchdUTC", "arrEstUTC"})
        EXPECT_TRUE(status[key].is_number()) << key;
    EXPECT_LT(status["depActUTC"].get<double>(), NOW);
    EXPECT_GT(status["arrEstUTC"].get<double>(), NOW);
    for (const char *key : {"depOffset", "arrOffset"}) {
        ASSERT_TRUE(status[key].is_number_integer()) << key;
        // Offsets are in seconds, so 14 hours allow up to 50400 either way.
        EXPECT_LE(std::abs(status[key].get<int>()), 14 * 3600);
    }

    // The type is the key of the group the aircraft was listed under, here "1"; the receiver test
    // asks with 2.
    auto path = nlohmann::json::parse(
        get(*server, "/api.php?r=flightpath&adshex=" + id + "&type=1")->body)["payload"];
    ASSERT_GT(path.size(), 10u);
    EXPECT_NEAR(path[0][0].get<double>(), record["lat"].get<double>(), 1e-3) << "newest point first";
    EXPECT_NEAR(path[0][1].get<double>(), record["lon"].get<double>(), 1e-3);
    for (std::size_t i = 1; i < path.size(); ++i) {
        ASSERT_EQ(path[i].size(), 7u);
        // The last of the seven values is the time, which must fall strictly from point to point,
        // so two points with equal times fail.
        EXPECT_LT(path[i][6].get<double>(), path[i - 1][6].get<double>());
    }
    EXPECT_EQ(path.back()[2], 0) << "the history starts on the ground";
}

TEST_F(WorldTrafficTest, ADeltaPollListsOnlyTheBounds) {
    // The order is north, south, east, west, as the checks below show.
    auto planes = planesOf(get(*server, "/api.php?r=positions&bounds=55.5,45,15,-5"));
    ASSERT_GT(planes["1"].size(), 100u) << "Europe is busy";
    for (const auto &[id, record] : planes["1"].items()) {
        EXPECT_TRUE(record["lat"] >= 45 && record["lat"] <= 55.5) << id;
        EXPECT_TRUE(record["lon"] >= -5 && record["lon"] <= 15) << id;
    }
}

TEST_F(WorldTrafficTest, BadQueriesGetOneLineOfText) {
    // Malformed queries give 400, well-formed ones for something that is not there 404. In the
    // bounds, 10,20,30,40 has its north of 10 below its south of 20, and 95 lies beyond the pole.
    // Error answers must carry the time header too.
    const std::pair<const char *, int> cases[] = {
        {"/api.php", 400},
        {"/api.php?r=everything", 400},
        {"/api.php?r=positions&r=positions", 400},
        {"/api.php?r=positions&bounds=1,2,3", 400},
        {"/api.php?r=positions&bounds=10,20,30,40", 400},
        {"/api.php?r=positions&bounds=95,0,10,0", 400},
        {"/api.php?r=positions&bounds=nan,0,10,0", 400},
        {"/api.php?r=aircraftMetadata", 400},
        {"/api.php?r=flightpath&adshex=abcdef", 400},
        {"/api.php?r=flightpath&adshex=abcdef&type=1x", 400},
        {"/api.php?r=aircraftMetadata&adshex=nothere", 404},
        {"/api/logo/BAW/h/140", 404},
        {"/api/logo/B%20W/h/70", 400},
    };
    for (auto [target, status] : cases) {
        auto result = get(*server, target);
        ASSERT_TRUE(result) << target;
        EXPECT_EQ(result->status, status) << target;
        EXPECT_TRUE(isOneLineOfText(result)) << target;
        EXPECT_TRUE(result->has_header("x-qz-s-time")) << target;
    }
}

TEST_F(WorldTrafficTest, LogosAreSeventyPixelsHigh) {
    auto result = get(*server, "/api/logo/DLH/h/70");
    ASSERT_TRUE(result && result->status == 200);
    EXPECT_EQ(result->get_header_value("Content-Type"), "image/png");
    auto image = ImageDecoder::decode(
        {reinterpret_cast<const uint8_t *>(result->body.data()), result->body.size()}, false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->height, 70);
    EXPECT_GT(image->width, 70);
}

TEST(FlightDataFaultsTest, InjectedFaultsShowOnTheWire) {
    struct Case {
        const char *faults;
        int status;
        bool parses;
        bool disabled;
        std::int64_t time;
        std::size_t aircraft; // when it parses; SIZE_MAX: any
    };
    // The fixture holds four aircraft with a position. A skew of -3600 turns the time header into
    // 1797196400. With drop=1 the list is empty, but rate=0 keeps the fault from happening and all
    // four return. In the last case the faults combine: the disabled header stays although the
    // status is 502 and the body no longer parses.
    const Case cases[] = {
        {"status=503", 503, false, false, std::int64_t(NOW), 0},
        {"truncate", 200, false, false, std::int64_t(NOW), 0},
        {"invalid-json", 200, false, false, std::int64_t(NOW), 0},
        {"disabled", 200, true, true, std::int64_t(NOW), 4},
        {"skew=-3600", 200, true, false, std::int64_t(NOW) - 3600, 4},
        {"drop=1", 200, true, false, std::int64_t(NOW), 0},
        {"drop=1,rate=0", 200, true, false, std::int64_t(NOW), 4},
        {"delay=0.05,disabled,status=502", 502, false, true, std::int64_t(NOW), 0},
    };
    for (const auto &c : cases) {
        std::string error;
        auto faults = FlightDataFaults::parse(c.faults, error);
        ASSERT_TRUE(faults) << error;
        FlightDataConfig flightData;
        flightData.aircraftJSON = FIXTURES + "/aircraft.json";
        flightData.faults = *faults;
        auto server = StandinServer::startEmbedded(flightConfig(flightData));
        auto result = get(*server, "/api.php?r=positions");
        // Even a truncated body has to arrive as a complete HTTP response; the damage is in the
        // JSON, not in the transfer.
        ASSERT_TRUE(result) << c.faults;
        EXPECT_EQ(result->status, c.status) << c.faults;
        EXPECT_EQ(result->get_header_value("x-qz-s-time"), std::to_string(c.time)) << c.faults;
        EXPECT_EQ(result->has_header("x-qz-disabled"), c.disabled) << c.faults;
        auto document = nlohmann::json::parse(result->body, nullptr, false);
        EXPECT_EQ(!document.is_discarded() && document.is_object(), c.parses) << c.faults;
        if (c.parses) {
            // Indexing a missing key here yields null, whose size is 0, so drop=1 passes whether
            // the group is empty or left out.
            EXPECT_EQ(document["payload"]["planes"]["2"].size(), c.aircraft) << c.faults;
        }
    }
    // These are values out of range, a missing value, a value where none belongs, an unknown word
    // and a number too large for a double. An empty text is valid and means no faults.
    std::string error;
    for (const char *bad :
         {"status=99", "drop=2", "delay=-1", "rate", "truncate=1", "explode", "delay=1e999"})
        EXPECT_FALSE(FlightDataFaults::parse(bad, error)) << bad;
    EXPECT_TRUE(FlightDataFaults::parse("", error));
}

// The receiver fixtures follow the formats' documentation: a readsb aircraft.json with
// dump1090's older names in one record, and BaseStation MSG lines.
TEST(ReceiverTrafficTest, AnAircraftJSONServesExactlyItsAircraftWithAFix) {
    std::ifstream file(FIXTURES + "/aircraft.json");
    std::stringstream document;
    document << file.rdbuf();
    httplib::Server receiver;
    receiver.Get("/data/aircraft.json", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content(document.str(), "application/json");
    });
    // Binding on this thread makes the port known before the address below is built; the new
    // thread then just serves.
    int receiverPort = receiver.bind_to_any_port("127.0.0.1");
    std::thread receiving([&] { receiver.listen_after_bind(); });

    for (std::string source : {FIXTURES + "/aircraft.json",
                               "http://127.0.0.1:" + std::to_string(receiverPort) + "/data/aircraft.json"}) {
        FlightDataConfig flightData;
        flightData.aircraftJSON = source;
        auto server = StandinServer::startEmbedded(flightConfig(flightData));
        auto planes = planesOf(get(*server, "/api.php?r=positions"));
        expectWellFormed(planes);
        const auto &heard = planes["2"];
        std::map<std::string, int> models;
        for (const auto &[id, record] : heard.items())
            models[id] = record["model"];
        // Comparing whole maps also proves that nothing else is listed, so an aircraft without a
        // fix would fail the test by appearing.
        EXPECT_EQ(models,
                  (std::map<std::string, int>{{"4ca87c", 3}, {"400f01", 1}, {"2d0a1f", 7}, {"a1b2c3", 3}}))
            << source;
        EXPECT_EQ(heard["4ca87c"]["callsign"], "RYR1234");
        EXPECT_EQ(heard["4ca87c"]["reg"], "EI-DCL");
        // This is NOW less 1.2 seconds.
        EXPECT_EQ(heard["4ca87c"]["mtime"], "1797199998.8") << "the fix is seen_pos old";
        EXPECT_EQ(heard["400f01"]["altitude"], 0) << "on the ground";
        EXPECT_EQ(heard["a1b2c3"]["vert_rate"], 1600);
        auto metadata =
            nlohmann::json::parse(get(*server, "/api.php?r=aircraftMetadata&adshex=4ca87c")->body);
        EXPECT_EQ(metadata["payload"]["aircraftType"], "B738");
    }
    // The serving thread uses the receiver and the document by reference, so it has to end before
    // they are destroyed, and a thread still joinable at its destruction would end the program.
    receiver.stop();
    receiving.join();
}

TEST(ReceiverTrafficTest, ABaseStationFeedServesWhatWasHeard) {
    std::ifstream file(FIXTURES + "/basestation.sbs");
    std::stringstream recording;
    recording << file.rdbuf();

    // A feed on a loopback port that sends the recording to whoever connects.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    // The port was left at zero, so the system picked one at bind; this reads it back for the
    // source address below. Listening starts before the thread does, so an early connection waits
    // in the queue.
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    listen(listener, 1);
    std::thread feed([&] {
        // Accepts a single connection, which is enough because just the second source uses the
        // port.
        int connection = accept(listener, nullptr, nullptr);
        std::string text = recording.str();
        (void)!write(connection, text.data(), text.size());
        char ignored;
        (void)!read(connection, &ignored, 1); // until the stand-in hangs up
        close(connection);
    });

    for (std::string source :
         {FIXTURES + "/basestation.sbs", "127.0.0.1:" + std::to_string(ntohs(address.sin_port))}) {
        FlightDataConfig flightData;
        flightData.sbs = source;
        auto server = StandinServer::startEmbedded(flightConfig(flightData));
        nlohmann::json heard;
        // The live feed arrives on its own thread: wait for it, bounded.
        for (int attempt = 0; attempt < 100 && heard.size() < 2; ++attempt) {
            // Up to 100 tries with 50 ms between them, about 5 seconds besides the requests
            // themselves. The recording file goes through the same loop and may be complete at the
            // first try.
            heard = planesOf(get(*server, "/api.php?r=positions"))["2"];
            if (heard.size() < 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_EQ(heard.size(), 2u) << source << ": only aircraft with a position";
        const auto &ryanair = heard["4ca2d6"];
        EXPECT_EQ(ryanair["callsign"], "RYR2LF");
        EXPECT_EQ(ryanair["altitude"], 36900);
        EXPECT_EQ(ryanair["lat"], 51.45535);
        EXPECT_EQ(ryanair["speed"], 408.3);
        EXPECT_EQ(ryanair["heading"], 146.4);
        EXPECT_EQ(heard["4010e9"]["vert_rate"], -832);
        auto path = nlohmann::json::parse(
            get(*server, "/api.php?r=flightpath&adshex=4ca2d6&type=2")->body)["payload"];
        ASSERT_EQ(path.size(), 2u);
        EXPECT_EQ(path[0][0], 51.45535) << "newest first";
        EXPECT_EQ(path[1][0], 51.45735);
    }
    // The server of the last pass is gone by now, which closes its connection and lets the feed's
    // read return. The listener is closed after the join because the thread uses it for accept.
    feed.join();
    close(listener);
}

} // namespace
} // namespace qz
