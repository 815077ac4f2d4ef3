#include "SantaRoute.h"

#include "Math/LatLon.h"
#include "Platform/Location/PlaceDatabase.h"
#include "SeasonalTraffic.h"
#include "StandinConfig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz {
namespace {

const std::filesystem::path PLACES = std::filesystem::path(QZ_APP_RESOURCES) / "places.bin";
const LatLon TOKYO(35.6895, 139.6917);
const LatLon POLE(SantaRoute::POLE_LATITUDE, 0);
// 24 December 2026, 23:59 in Tokyo (UTC+9).
const double TOKYO_MIDNIGHT_MINUS_A_MINUTE = SantaRoute::christmasUTC(2026) - 9 * 3600 - 60;

// The real cities and zones, made once for the whole suite.
class SantaRouteTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto places = PlaceDatabase::load(PLACES);
        if (!places)
            return;
        const StandinConfig config;
        const auto airports = AirportCatalogue::load(config.airportsPath(), config.airportZonesPath());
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
    static std::vector<SantaCity> *cities_;
};

std::vector<SantaCity> *SantaRouteTest::cities_ = nullptr;

double distanceTo(const TrafficPathPoint &point, const LatLon &place) {
    return LatLon(point.latitude, point.longitude).distanceFrom(place);
}

TEST_F(SantaRouteTest, PassesTokyoAtItsMidnightAndWaitsAtThePoleOutsideTheNight) {
    const SantaRoute route(*cities_, 2026);
    const TrafficPathPoint tokyo = route.at(TOKYO_MIDNIGHT_MINUS_A_MINUTE);
    EXPECT_LT(distanceTo(tokyo, TOKYO), 20'000);
    EXPECT_GT(tokyo.speedKnots, 0);
    EXPECT_GT(tokyo.altitudeFeet, 0);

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
    for (std::size_t i = 1; i + 1 < stops.size(); ++i) {
        const auto city = std::find_if(cities_->begin(), cities_->end(),
                                       [&](const SantaCity &c) { return c.name == stops[i].name; });
        ASSERT_NE(city, cities_->end());
        EXPECT_LT(std::abs(stops[i].time - (christmas - city->utcOffset)), 3600) << stops[i].name;
        EXPECT_GE(stops[i].time, stops[i - 1].time);
    }
    // Plausible for a sleigh all night long.
    for (double t = route.departure(); t < route.arrival(); t += 300) {
        const TrafficPathPoint point = route.at(t);
        EXPECT_LE(point.altitudeFeet, 25000) << t;
        EXPECT_LE(point.speedKnots, 6000) << t;
    }
}

TEST_F(SantaRouteTest, TheSleighIsOneMoreFlightOfDataType98InTheFestiveWindow) {
    auto cities = [](int) {
        return *cities_;
    };
    struct Case {
        SantaMode mode;
        double now;
        bool listed;
    } cases[] = {
        {SantaMode::on, TOKYO_MIDNIGHT_MINUS_A_MINUTE, true},
        {SantaMode::automatic, TOKYO_MIDNIGHT_MINUS_A_MINUTE, true},
        {SantaMode::automatic, SantaRoute::christmasUTC(2026) - 10 * 86400, true},
        {SantaMode::automatic, SantaRoute::christmasUTC(2026) - 40 * 86400, false},
        {SantaMode::automatic, SantaRoute::christmasUTC(2026) + 10 * 86400, false},
        {SantaMode::on, SantaRoute::christmasUTC(2026) - 180 * 86400, true},
        {SantaMode::off, TOKYO_MIDNIGHT_MINUS_A_MINUTE, false},
    };
    for (const Case &c : cases) {
        SantaOptions options;
        options.mode = c.mode;
        SeasonalTraffic traffic(nullptr, options, cities);
        const auto aircraft = traffic.aircraft(c.now);
        ASSERT_EQ(aircraft.size(), c.listed ? 1u : 0u) << c.now;
        EXPECT_EQ(traffic.metadata(SeasonalTraffic::SLEIGH_IDENTIFIER, c.now).has_value(), c.listed);
        if (!c.listed)
            continue;
        EXPECT_EQ(aircraft[0].dataType, SeasonalTraffic::SLEIGH_DATA_TYPE);
        EXPECT_EQ(aircraft[0].callsign, SeasonalTraffic::SLEIGH_CALLSIGN);
        const auto path = traffic.flightPath(SeasonalTraffic::SLEIGH_IDENTIFIER, c.now);
        ASSERT_TRUE(path);
        ASSERT_GT(path->size(), 2u);
        EXPECT_GE(path->front().time, path->back().time);
    }
}

} // namespace
} // namespace qz
