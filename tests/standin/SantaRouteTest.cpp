/*
 * Tests the sleigh's route for Christmas 2026 and its appearance as a seasonal flight. The city
 * list is built once from the place database and shared by the tests, which are skipped if that
 * database cannot be loaded. Three tests build a route from the list and compare stop times,
 * positions and speeds with each city's local midnight. The last one hands the list to the
 * seasonal traffic and checks when the flight is listed.
 */
#include "SantaRoute.h"

#include "Math/LatLon.h"
#include "Platform/Location/PlaceDatabase.h"
#include "SeasonalTraffic.h"
#include "StandinConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qz {
namespace {

const std::filesystem::path PLACES = std::filesystem::path(QZ_APP_RESOURCES) / "places.bin";
const LatLon TOKYO(35.6895, 139.6917);
const LatLon POLE(SantaRoute::POLE_LATITUDE, 0);
// 25 December 2026, 00:00 in Tokyo (UTC+9).
const double TOKYO_MIDNIGHT = SantaRoute::christmasUTC(2026) - 9 * 3600;

// The real cities and zones, made once for the whole suite.
class SantaRouteTest : public testing::Test {
protected:
    // Google Test runs this once before the first test of the suite. If the places fail to load,
    // the list stays null and SetUp skips each test.
    static void SetUpTestSuite() {
        const auto places = PlaceDatabase::load(PLACES);
        if (!places)
            return;
        const StandinConfig config;
        const auto airports = AirportCatalogue::load(config.airportsPath(), config.airportZonesPath());
        // Missing airports are no reason to skip: the cities are then built with an empty airport
        // list.
        cities_ = new std::vector<SantaCity>(
            SantaRoute::cities(*places, airports ? airports->airports() : std::vector<SimAirport>(), 2026));
    }
    static void TearDownTestSuite() {
        delete cities_;
        cities_ = nullptr;
    }
    void SetUp() override {
        if (!cities_)
            GTEST_SKIP() << "no places.bin in the program's resources";
    }
    // Shared by the whole suite, so tests copy or read the list and must not change it.
    static std::vector<SantaCity> *cities_;
};

std::vector<SantaCity> *SantaRouteTest::cities_ = nullptr;

// The result is in metres, as the limits below and the division by 1852 for knots expect.
double distanceTo(const TrafficPathPoint &point, const LatLon &place) {
    return LatLon(point.latitude, point.longitude).distanceFrom(place);
}

TEST_F(SantaRouteTest, PassesTokyoNearItsMidnightAndWaitsAtThePoleOutsideTheNight) {
    const SantaRoute route(*cities_, 2026);
    // The stop is found by its position, within 20 km, so the test does not depend on how the data
    // spells the name.
    const auto stop = std::find_if(route.stops().begin(), route.stops().end(), [](const SantaStop &s) {
        return LatLon(s.latitude, s.longitude).distanceFrom(TOKYO) < 20'000;
    });
    ASSERT_NE(stop, route.stops().end());
    EXPECT_LE(std::abs(stop->time - TOKYO_MIDNIGHT), SantaRoute::MIDNIGHT_WINDOW);
    // Half a minute before the stop the sleigh must be close already, yet still moving and in the
    // air.
    const TrafficPathPoint tokyo = route.at(stop->time - 30);
    EXPECT_LT(distanceTo(tokyo, TOKYO), 20'000);
    EXPECT_GT(tokyo.speedKnots, 0);
    EXPECT_GT(tokyo.altitudeFeet, 0);

    // Twenty hours to either side of midnight UTC, and a month before, all lie outside the night,
    // so the sleigh must stand still on the ground at the pole.
    for (const double time :
         {SantaRoute::christmasUTC(2026) - 20 * 3600, SantaRoute::christmasUTC(2026) + 20 * 3600,
          SantaRoute::christmasUTC(2026) - 30 * 86400}) {
        const TrafficPathPoint waiting = route.at(time);
        EXPECT_LT(distanceTo(waiting, POLE), 2000) << time;
        EXPECT_EQ(waiting.speedKnots, 0) << time;
        EXPECT_EQ(waiting.altitudeFeet, 0) << time;
    }
}

TEST_F(SantaRouteTest, VisitsEachCityNearItsLocalMidnightFromEastToWest) {
    const SantaRoute route(*cities_, 2026);
    const auto &stops = route.stops();
    ASSERT_GT(stops.size(), 30u);
    const double christmas = SantaRoute::christmasUTC(2026);
    // Starting from the largest value lets the first city pass the order check whatever its
    // offset.
    std::int32_t previousOffset = std::numeric_limits<std::int32_t>::max();
    // The first and last stops are not looked up as cities. Starting at 1 also means that a
    // previous stop exists for the hop, so the hop from the first stop is checked too.
    for (std::size_t i = 1; i + 1 < stops.size(); ++i) {
        const auto city = std::find_if(cities_->begin(), cities_->end(),
                                       [&](const SantaCity &c) { return c.name == stops[i].name; });
        ASSERT_NE(city, cities_->end());
        // Local midnight in UTC is Christmas minus the offset in seconds: at UTC+9 that is 32,400
        // seconds earlier.
        EXPECT_LE(std::abs(stops[i].time - (christmas - city->utcOffset)), SantaRoute::MIDNIGHT_WINDOW)
            << stops[i].name;
        // Going west, offsets may fall or stay equal, as several cities can share a zone, but must
        // not rise.
        EXPECT_LE(city->utcOffset, previousOffset) << stops[i].name;
        previousOffset = city->utcOffset;
        // No hop faster than the top speed on average.
        const double hop = LatLon(stops[i - 1].latitude, stops[i - 1].longitude)
                               .distanceFrom(LatLon(stops[i].latitude, stops[i].longitude));
        EXPECT_GT(stops[i].time, stops[i - 1].time);
        // Metres per second times 3600 / 1852 gives knots: 1,852,000 m in 3600 s is 1000 knots.
        // The extra knot leaves room for rounding.
        EXPECT_LE(hop / (stops[i].time - stops[i - 1].time) * 3600 / 1852, SantaRoute::MAX_SPEED_KNOTS + 1)
            << stops[i - 1].name << " to " << stops[i].name;
    }
    // Plausible for a sleigh all night long.
    for (double t = route.departure(); t < route.arrival(); t += 300) {
        const TrafficPathPoint point = route.at(t);
        EXPECT_LE(point.altitudeFeet, 25000) << t;
        EXPECT_LE(point.speedKnots, 6000) << t;
    }
}

// The main cities of the big zones are passed near their own midnight, however many other cities
// share it: Europe's beside Africa's and Egypt's, the United States' beside Colombia's and Peru's.
TEST_F(SantaRouteTest, PassesTheMainCitiesOfTheBigZonesNearTheirMidnight) {
    const SantaRoute route(*cities_, 2026);
    const double christmas = SantaRoute::christmasUTC(2026);
    // The names here serve only the failure messages; the cities are matched by location.
    const struct {
        const char *name;
        LatLon location;
    } mainCities[] = {
        {"Sydney", {-33.868, 151.207}},       {"Tokyo", TOKYO},
        {"Seoul", {37.566, 126.978}},         {"Beijing", {39.907, 116.397}},
        {"Shanghai", {31.222, 121.458}},      {"Bangkok", {13.754, 100.501}},
        {"Delhi", {28.652, 77.231}},          {"Mumbai", {19.073, 72.883}},
        {"Karachi", {24.861, 67.010}},        {"Tehran", {35.694, 51.422}},
        {"Cairo", {30.063, 31.249}},          {"Istanbul", {41.014, 28.950}},
        {"Kyiv", {50.454, 30.524}},           {"Berlin", {52.524, 13.411}},
        {"Rome", {41.892, 12.511}},           {"Madrid", {40.417, -3.704}},
        {"New York", {40.714, -74.006}},      {"São Paulo", {-23.548, -46.636}},
        {"Buenos Aires", {-34.613, -58.377}}, {"Lima", {-12.043, -77.028}},
        {"Bogotá", {4.610, -74.082}},         {"Mexico City", {19.428, -99.128}},
        {"Los Angeles", {34.052, -118.244}},
    };
    for (const auto &main : mainCities) {
        // The match is made in two steps: a place within 40 km gives the city as the data names
        // it, and that name then finds the stop. A different spelling in the table above therefore
        // does no harm.
        const auto city = std::find_if(cities_->begin(), cities_->end(), [&](const SantaCity &c) {
            return LatLon(c.latitude, c.longitude).distanceFrom(main.location) < 40'000;
        });
        ASSERT_NE(city, cities_->end()) << main.name;
        const auto stop = std::find_if(route.stops().begin(), route.stops().end(),
                                       [&](const SantaStop &s) { return s.name == city->name; });
        ASSERT_NE(stop, route.stops().end()) << main.name << " is left out";
        EXPECT_LE(std::abs(stop->time - (christmas - city->utcOffset)), SantaRoute::MIDNIGHT_WINDOW)
            << main.name;
    }
}

TEST_F(SantaRouteTest, TheSleighIsOneMoreFlightOfDataType98InTheFestiveWindow) {
    // Stands in for the source of cities: it ignores its argument and returns a copy of the shared
    // list.
    auto cities = [](int) {
        return *cities_;
    };
    // Automatic mode lists the sleigh 10 days before Christmas, but not 40 days before or 10 days
    // after. When on, it is listed even 180 days before, and when off, not even at Tokyo's
    // midnight.
    struct Case {
        SantaMode mode;
        double now;
        bool listed;
    } cases[] = {
        {SantaMode::on, TOKYO_MIDNIGHT, true},
        {SantaMode::automatic, TOKYO_MIDNIGHT, true},
        {SantaMode::automatic, SantaRoute::christmasUTC(2026) - 10 * 86400, true},
        {SantaMode::automatic, SantaRoute::christmasUTC(2026) - 40 * 86400, false},
        {SantaMode::automatic, SantaRoute::christmasUTC(2026) + 10 * 86400, false},
        {SantaMode::on, SantaRoute::christmasUTC(2026) - 180 * 86400, true},
        {SantaMode::off, TOKYO_MIDNIGHT, false},
    };
    for (const Case &c : cases) {
        SantaOptions options;
        options.mode = c.mode;
        // A new object for each case keeps one mode or time from affecting the next.
        SeasonalTraffic traffic(nullptr, options, cities);
        const auto aircraft = traffic.aircraft(c.now);
        ASSERT_EQ(aircraft.size(), c.listed ? 1u : 0u) << c.now;
        // The details must be available exactly when the flight is listed.
        EXPECT_EQ(traffic.metadata(SeasonalTraffic::SLEIGH_IDENTIFIER, c.now).has_value(), c.listed);
        if (!c.listed)
            continue;
        EXPECT_EQ(aircraft[0].dataType, SeasonalTraffic::SLEIGH_DATA_TYPE);
        EXPECT_EQ(aircraft[0].callsign, SeasonalTraffic::SLEIGH_CALLSIGN);
        const auto path = traffic.flightPath(SeasonalTraffic::SLEIGH_IDENTIFIER, c.now);
        ASSERT_TRUE(path);
        ASSERT_GT(path->size(), 2u);
        // The path runs from the newest point to the oldest.
        EXPECT_GE(path->front().time, path->back().time);
    }
}

} // namespace
} // namespace qz
