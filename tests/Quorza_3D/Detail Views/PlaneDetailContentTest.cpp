/*
 * Turns hand-built PlaneDetails into PlaneDetailContent and compares the finished texts, colour,
 * route state and progress, with no widget involved. Within a test the cases change the fixture's
 * details in place, call make() and read the result, so whatever a case does not set carries over
 * from the one before. The airports come from a three-row catalogue loaded in the constructor, and
 * the user's time zone is fixed at UTC+2 so that the results do not depend on the machine.
 */
#include "Detail Views/PlaneDetailContent.h"

#include "Airports/AirportManager.h"
#include "Platform/Bundle.h"

#include <gtest/gtest.h>

namespace quorza {
namespace {

// 2026-12-14 08:00:00 UTC.
constexpr double MORNING = 1797235200;

// Rows: name, city, country, IATA, ICAO, latitude, longitude, major, type, display.
constexpr const char *CATALOGUE = R"([
  ["London Heathrow Airport", "London", "United Kingdom", "LHR", "EGLL", "51.4706", "-0.461941", "1", "large_airport", "1"],
  ["John F Kennedy International Airport", "New York", "United States", "JFK", "KJFK", "40.639801", "-73.7789", "1", "large_airport", "1"],
  ["Nameless City Field", null, null, "NCF", null, "10", "10", "0", "small_airport", "0"]
])";

std::string text(const QString &s) {
    return s.toStdString();
}

// The bundle is declared before the airport manager because members are built in that order and
// the manager takes the bundle in its initialiser.
struct PlaneDetailContentTest : testing::Test {
    qz::Bundle bundle{{}};
    AirportManager airports{bundle};
    PlaneDetails details;

    PlaneDetailContentTest() {
        airports.loadAirports(CATALOGUE);
        // London Heathrow, so a test that sets no position has the aircraft at an airport in the
        // catalogue.
        details.coordinate = qz::LatLon(51.4706, -0.461941);
    }

    PlaneDetailContent make(SpeedUnit speed = SpeedUnit::knots, AltitudeUnit altitude = AltitudeUnit::feet) {
        return PlaneDetailContent::make(details, airports, speed, altitude, QTimeZone(2 * 3600));
    }
};

TEST_F(PlaneDetailContentTest, SpeedAltitudeAndHeadingInTheUsersUnits) {
    struct Case {
        std::optional<double> speed, altitude, heading;
        SpeedUnit speedUnit;
        AltitudeUnit altitudeUnit;
        const char *speedText, *altitudeText, *headingText;
    };
    // Speeds start in knots and altitudes in feet: 450 * 1.852 = 833.4 gives 833, 35000 * 0.3048 =
    // 10668, and 450 knots are 517.9 mph, shown as 518. A heading of 359.6 rounds up to 360 and is
    // not wrapped to 0.
    const Case cases[] = {
        {450, 35000, 90, SpeedUnit::knots, AltitudeUnit::feet, "450kts", "35000ft", "90\u00B0"},
        {450, 35000, 359.6, SpeedUnit::kmh, AltitudeUnit::meters, "833km/h", "10668m", "360\u00B0"},
        {450, 0, 0.4, SpeedUnit::mph, AltitudeUnit::feet, "518mph", "0ft", "0\u00B0"},
        // Unknown values show as nothing moving.
        {std::nullopt, std::nullopt, std::nullopt, SpeedUnit::kmh, AltitudeUnit::meters, "0km/h", "0m",
         "0\u00B0"},
    };
    for (const Case &c : cases) {
        details.speed = c.speed;
        details.altitude = c.altitude;
        details.heading = c.heading;
        const auto content = make(c.speedUnit, c.altitudeUnit);
        EXPECT_EQ(text(content.speedText), c.speedText);
        EXPECT_EQ(text(content.altitudeText), c.altitudeText);
        EXPECT_EQ(text(content.headingText), c.headingText);
    }
}

TEST_F(PlaneDetailContentTest, ProgressBarColourFollowsTheArrivalStatus) {
    struct Case {
        const char *name;
        nlohmann::json statusData;
        qz::Color expected;
    };
    const qz::Color green{60 / 255.0, 223 / 255.0, 126 / 255.0, 1},
        red{203 / 255.0, 37 / 255.0, 41 / 255.0, 1};
    // Lateness is measured against the schedule, and 901 seconds is enough for red, while the same
    // distance early stays green. The last case is 3600 seconds late, but its schedule is a string
    // and not a number, so there is nothing to compare and the bar stays green.
    const Case cases[] = {
        {"no status", nlohmann::json::object(), green},
        {"scheduled only", {{"arrSchdUTC", MORNING}}, green},
        {"expected late", {{"arrSchdUTC", MORNING}, {"arrEstUTC", MORNING + 901}}, red},
        {"landed early", {{"arrSchdUTC", MORNING}, {"arrActUTC", MORNING - 901}}, green},
        {"schedule as text", {{"arrSchdUTC", "1797235200"}, {"arrEstUTC", MORNING + 3600}}, green},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        details.metadata = nlohmann::json{{"statusData", c.statusData}};
        EXPECT_EQ(make().progressColor, c.expected);
    }
}

TEST_F(PlaneDetailContentTest, TimesAreShownInEachAirportsLocalTime) {
    struct Case {
        // Wide enough for the last case, whose 10^12 seconds would not fit in 32 bits.
        std::optional<std::int64_t> offset;
        const char *time, *zone;
    };
    // The moment is 08:00 UTC in every case and only the zone moves it: 08:00 + 5:30 = 13:30.
    // Negative zones are written with the minus sign U+2212, not a hyphen.
    const Case cases[] = {
        {3600, "09:00", "UTC+1"},
        {-5 * 3600, "03:00", "UTC\u22125"},
        {5 * 3600 + 1800, "13:30", "UTC+5:30"},
        {0, "08:00", "UTC"},
        // Without an offset, or with one no place has, the user's own zone (UTC+2 here).
        {std::nullopt, "10:00", "UTC+2"},
        {1'000'000'000'000, "10:00", "UTC+2"},
    };
    for (const Case &c : cases) {
        nlohmann::json status = {{"depSchdUTC", MORNING}, {"arrSchdUTC", MORNING}};
        // The members are left out altogether when there is no offset. That differs from zero,
        // which is a real offset and shows as plain UTC.
        if (c.offset) {
            status["depOffset"] = *c.offset;
            status["arrOffset"] = *c.offset;
        }
        details.metadata = nlohmann::json{{"statusData", status}};
        const auto content = make();
        EXPECT_EQ(text(content.depTimeText), c.time);
        EXPECT_EQ(text(content.depZoneText), c.zone);
        EXPECT_EQ(text(content.arrTimeText), c.time);
    }
    // The best known time is shown: the actual one over the schedule.
    details.metadata = nlohmann::json{
        {"statusData", {{"depSchdUTC", MORNING}, {"depActUTC", MORNING + 1200}, {"depOffset", 0}}}};
    // 1200 seconds after 08:00 is 08:20; the schedule alone would have given 08:00.
    EXPECT_EQ(text(make().depTimeText), "08:20");
}

TEST_F(PlaneDetailContentTest, RouteAndProgressFromTheCatalogue) {
    const qz::LatLon lhr(51.4706, -0.461941), jfk(40.639801, -73.7789);
    struct Case {
        const char *name;
        const char *departure, *arrival;
        qz::LatLon position;
        bool metadataArrived;
        PlaneDetailContent::RouteState state;
        const char *depCode, *depCity, *arrCode, *arrCity;
        double progress;
    };
    // Progress is the share of the route flown, held between 0 and 1: the point at 35, -100 lies
    // beyond New York and gives 1. A route from an airport to itself has no length to divide by
    // and gives 0. The same unknown code ZZZ reads as loading before the first metadata update and
    // as none after it.
    const Case cases[] = {
        {"at the departure airport", "LHR", "JFK", lhr, true, PlaneDetailContent::RouteState::known, "LHR",
         "London", "JFK", "New York", 0},
        {"halfway", "LHR", "JFK", lhr.interpolate(jfk, 0.5), true, PlaneDetailContent::RouteState::known,
         "LHR", "London", "JFK", "New York", 0.5},
        {"past the arrival airport", "LHR", "JFK", qz::LatLon(35, -100), true,
         PlaneDetailContent::RouteState::known, "LHR", "London", "JFK", "New York", 1},
        {"one airport unknown", "LHR", "ZZZ", lhr, true, PlaneDetailContent::RouteState::none, "LHR",
         "London", "N/A", "N/A", 0},
        {"no city", "NCF", "LHR", lhr, true, PlaneDetailContent::RouteState::known, "NCF", "N/A", "LHR",
         "London", 1},
        {"empty code", "", "JFK", lhr, true, PlaneDetailContent::RouteState::none, "N/A", "N/A", "JFK",
         "New York", 0},
        {"metadata not yet in", "LHR", "ZZZ", lhr, false, PlaneDetailContent::RouteState::loading, "LHR",
         "London", "N/A", "N/A", 0},
        {"same airport twice", "LHR", "LHR", jfk, true, PlaneDetailContent::RouteState::known, "LHR",
         "London", "LHR", "London", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        details.coordinate = c.position;
        details.hasHadInitialMetadataUpdate = c.metadataArrived;
        details.metadata =
            nlohmann::json{{"statusData", {{"departureApt", c.departure}, {"arrivalApt", c.arrival}}}};
        const auto content = make();
        EXPECT_EQ(content.routeState, c.state);
        EXPECT_EQ(text(content.depCodeText), c.depCode);
        EXPECT_EQ(text(content.depCityText), c.depCity);
        EXPECT_EQ(text(content.arrCodeText), c.arrCode);
        EXPECT_EQ(text(content.arrCityText), c.arrCity);
        EXPECT_NEAR(content.progress, c.progress, 0.01);
    }
}

TEST_F(PlaneDetailContentTest, MissingOrNullMembersShowPlaceholders) {
    // Covers metadata that is null or not an object, members that are null, and members of the
    // wrong type, such as a number for the aircraft type or a word for a time. Each has to end in
    // the same placeholder as a missing one and must not throw.
    const nlohmann::json metadatas[] = {
        nullptr,
        nlohmann::json::array(),
        {{"airline", nullptr}, {"aircraftName", nullptr}, {"aircraftType", 7}, {"statusData", nullptr}},
        {{"airline", {{"name", nullptr}}},
         {"statusData",
          {{"depSchdUTC", nullptr}, {"arrSchdUTC", "soon"}, {"departureApt", nullptr}, {"arrivalApt", 3}}}},
    };
    for (const auto &metadata : metadatas) {
        SCOPED_TRACE(metadata.dump());
        details.metadata = metadata;
        details.hasHadInitialMetadataUpdate = true;
        const auto content = make();
        EXPECT_EQ(text(content.flightNoText), "-");
        EXPECT_EQ(text(content.registrationText), "-");
        EXPECT_EQ(text(content.airlineText), "\u2013");
        EXPECT_EQ(text(content.aircraftTypeText), "\u2013");
        EXPECT_EQ(text(content.depTimeText), "\u2013");
        EXPECT_EQ(text(content.arrTimeText), "\u2013");
        EXPECT_EQ(text(content.depCodeText), "N/A");
        EXPECT_EQ(content.routeState, PlaneDetailContent::RouteState::none);
    }

    // Airline and aircraft type come from the metadata, but the registration comes from the field
    // of PlaneDetails even when the metadata carries one too.
    details.metadata = nlohmann::json{{"airline", {{"name", "Speedbird Air"}}},
                                      {"aircraftType", "A320"},
                                      {"registration", "ignored: the marker's is shown"}};
    details.flightNo = "SB123";
    details.registration = "G-ABCD";
    const auto content = make();
    EXPECT_EQ(text(content.airlineText), "Speedbird Air");
    EXPECT_EQ(text(content.aircraftTypeText), "A320") << "the type code stands in for a missing name";
    EXPECT_EQ(text(content.flightNoText), "SB123");
    EXPECT_EQ(text(content.registrationText), "G-ABCD");
}

} // namespace
} // namespace quorza
