/*
 * Checks how the airport manager reads its catalogue, writes out routes, and loads and drops
 * airport plans as the eye moves. The catalogue gives the airports, their codes and the order of
 * those that may have a plan; plan files are written into the test bundle under the airport code.
 * Each geometry update compares the eye's distance with a limit, keeps the loaded mesh both on the
 * airport and in the map, and counts failed loads on the airport.
 */
#include "Airports/AirportManager.h"
#include "HeadlessMapFixture.h"
#include "Math/GlobeProjection.h"

#include <cmath>

namespace quorza {
namespace {

// Rows: name, city, country, IATA, ICAO, latitude, longitude, major, type, display.
constexpr const char *CATALOGUE = R"([
  ["London Heathrow Airport", "London", "United Kingdom", "LHR", "EGLL", "51.4706", "-0.461941", "1", "large_airport", "1"],
  ["John F Kennedy International Airport", "New York", "United States", "JFK", "KJFK", "40.639801", "-73.7789", "1", "large_airport", "1"],
  ["Nowhere Field", null, null, "XXX", null, "1.5", "2.5", "0", "small_airport", "0"],
  ["No Code Airport", "Somewhere", null, null, "ZZZZ", "10", "10", "1", "large_airport", "1"],
  ["Short Row", null, null, "SRT"],
  ["Bad Latitude", null, null, "BAD", null, "north", "2", "0", "small_airport", "0"],
  ["Heathrow Again", "London", "United Kingdom", "LHR", "EGLL", "51.4706", "-0.461941", "1", "large_airport", "1"],
  ["Charles de Gaulle", "Paris", "France", "CDG", "LFPG", "49.0128", "2.55", "1", "large_airport", "0"]
])";

class AirportManagerTest : public HeadlessMapFixture {
protected:
    void SetUp() override {
        HeadlessMapFixture::SetUp();
        // A new manager for each test, because loaded geometry and failed attempts are remembered
        // on its airports.
        manager = std::make_unique<AirportManager>(*bundle);
        manager->loadAirports(CATALOGUE);
    }

    // The code must be in the catalogue, as the airport is used without a check.
    qz::Vector3 worldPosition(const std::string &iata) {
        return map().projection()->latLonToWorldPosition(manager->airport(iata)->position);
    }

    std::unique_ptr<AirportManager> manager;
};

TEST_F(AirportManagerTest, CatalogueRows) {
    // Eight rows give four airports: three rows are skipped and the two for LHR count as one,
    // leaving LHR, JFK, XXX and CDG.
    EXPECT_EQ(manager->airports().size(), 4u)
        << "rows without a code, too short or with a bad latitude are skipped";
    const auto lhr = manager->airport("LHR");
    ASSERT_TRUE(lhr);
    EXPECT_EQ(lhr->name, "Heathrow Again") << "a later row replaces an earlier one";
    // The height of 0.125 is not in the row; it is given to the position on loading.
    EXPECT_EQ(lhr->position, qz::LatLon(51.4706, -0.461941, 0.125));
    EXPECT_EQ(lhr->icao, "EGLL");
    const auto xxx = manager->airport("XXX");
    // Nulls in the row become empty fields, and "0" in the major and display columns becomes
    // false.
    EXPECT_FALSE(xxx->city || xxx->country || xxx->icao || xxx->major || xxx->display);
    EXPECT_TRUE(manager->airport("CDG")->major && !manager->airport("CDG")->display);

    std::vector<std::string> withGeometry;
    for (const auto &airport : manager->airportsWithGeometry())
        withGeometry.push_back(*airport->iata);
    EXPECT_EQ(withGeometry, (std::vector<std::string>{"LHR", "JFK", "CDG"})) << "file order, plan list only";
    EXPECT_EQ(manager->airportsWithGeometry()[0], lhr) << "a repeated code replaces its airport in place";

    // Neither text that is not JSON nor a load without an argument may throw or add airports here.
    AirportManager empty(*bundle);
    empty.loadAirports("not json");
    empty.loadAirports();
    EXPECT_TRUE(empty.airports().empty());
}

TEST_F(AirportManagerTest, FormattedRoutes) {
    struct Case {
        std::optional<std::string> route;
        std::string text;
    };
    // Routes are split at dashes, empty parts are dropped, and the rest is trimmed and put in
    // capitals. A known airport without a city, such as XXX, shows just its code, like an unknown
    // one. A lone dash leaves no parts and gives an empty text, unlike an empty or absent route.
    const Case cases[] = {
        {"LHR-JFK", "London (LHR) - New York (JFK)"},
        {"LHR--JFK", "London (LHR) - New York (JFK)"},
        {" LHR - JFK ", "London (LHR) - New York (JFK)"},
        {"XXX-CDG", "XXX - Paris (CDG)"},
        {"lhr-xyz", "LHR - XYZ"},
        {"abc", "ABC"},
        {"-", ""},
        {"", "Unknown route"},
        {std::nullopt, "Unknown route"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(manager->formattedRoute(c.route), c.text) << c.route.value_or("(none)");
}

TEST_F(AirportManagerTest, PlansLoadWithinAHundredKilometresAndLeaveAtExactlyAHundred) {
    // An empty plan file still counts as a plan that loads, which is enough to follow the geometry
    // coming and going.
    writeResource("LHR.pb", "");
    const qz::Vector3 airport = worldPosition("LHR");
    // The constant is in metres and is scaled here to the units of world positions.
    const double limit = AirportManager::GEOMETRY_LOAD_DISTANCE * qz::METER_SCALE;
    // An eye at exactly the limit, to the last bit.
    qz::Vector3 eye = airport + qz::Vector3(limit, 0, 0);
    // Adding the limit to a large coordinate rounds, so the distance may be off in its last bits.
    // Each step moves x to the next double, outwards if the eye is too near and inwards if it is
    // too far, and the assertion below confirms that it got there.
    for (int i = 0; i < 100 && airport.distance(eye) != limit; ++i)
        eye.x = std::nextafter(eye.x, airport.distance(eye) < limit ? 1e9 : -1e9);
    ASSERT_EQ(airport.distance(eye), limit);
    // One per cent inside the limit, straight up from the airport.
    const qz::Vector3 near = airport + airport.normalized() * (limit * 0.99);

    manager->updateAirportGeometry(map(), near);
    const auto lhr = manager->airport("LHR");
    ASSERT_TRUE(lhr->geometry);
    EXPECT_EQ(map().persistentMeshes().at("LHR"), lhr->geometry);

    manager->updateAirportGeometry(map(), eye);
    EXPECT_FALSE(lhr->geometry);
    EXPECT_FALSE(map().persistentMeshes().contains("LHR"));
    // The first call at the limit drops the plan, and this second one shows that it is not loaded
    // again. Were both bounds inclusive, the plan would come and go on alternate frames.
    manager->updateAirportGeometry(map(), eye);
    EXPECT_FALSE(lhr->geometry) << "not loaded at exactly the limit";
    // Being out of reach is not a failed load and must not use up an attempt.
    EXPECT_EQ(lhr->failedLoadAttempts, 0);
}

TEST_F(AirportManagerTest, ThreeFailedLoadsThenNoMore) {
    writeResource("CDG.pb", "\x0a\xff\xff garbage");
    // Scaling the position lifts the eye by a ten-thousandth of the globe's radius, about 640 m,
    // far inside the load distance.
    const qz::Vector3 nearJFK = worldPosition("JFK") * 1.0001;
    const qz::Vector3 nearCDG = worldPosition("CDG") * 1.0001;
    testing::internal::CaptureStderr();
    // Five rounds are more than the three attempts allowed, so the counts below show that loading
    // stops and does not merely lag.
    for (int frame = 0; frame < 5; ++frame) {
        manager->updateAirportGeometry(map(), nearJFK);
        manager->updateAirportGeometry(map(), nearCDG);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(manager->airport("JFK")->failedLoadAttempts, 3) << "no plan file";
    EXPECT_EQ(manager->airport("CDG")->failedLoadAttempts, 3) << "an undecodable plan";
    const auto count = [&log](const std::string &line) {
        std::size_t n = 0;
        for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Failed to load airport geometry: John F Kennedy International Airport\n"), 1u);
    EXPECT_EQ(count("Failed to load airport geometry: Charles de Gaulle\n"), 1u);
    // All three come from CDG, one per attempt. JFK has no file, so it fails before anything is
    // parsed.
    EXPECT_EQ(count("Failed to parse vector data with error: "), 3u);
}

} // namespace
} // namespace quorza
