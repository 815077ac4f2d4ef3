/*
 * Adds one made-up flight, the sleigh, to whatever the wrapped traffic source reports, and answers
 * questions about that flight itself. The aircraft list, the metadata and the flight path all ask
 * sleighListed() first, so they agree on whether the sleigh exists at a given time. Its position
 * and times come from a SantaRoute, built on first use for each year and kept in a map behind a
 * mutex. A null wrapped source counts as one with no traffic.
 */
#include "SeasonalTraffic.h"

#include <cmath>

namespace qz {

namespace {

constexpr double SECONDS_PER_DAY = 86400;
// The sleigh reports every few seconds, like a good transponder.
constexpr double REPORT_INTERVAL = 5;

} // namespace

SeasonalTraffic::SeasonalTraffic(std::shared_ptr<TrafficSource> traffic, SantaOptions options,
                                 CityList cities)
    : traffic_(std::move(traffic)), options_(std::move(options)), cities_(std::move(cities)) {}

bool SeasonalTraffic::sleighListed(double now) const {
    switch (options_.mode) {
    case SantaMode::on:
        return true;
    case SantaMode::off:
        return false;
    case SantaMode::automatic:
        break;
    }
    // Day 0 is the 24 hours that end at christmasUTC; earlier days count negative, later ones
    // positive.
    const double eve = SantaRoute::christmasUTC(SantaRoute::nightYear(now)) - SECONDS_PER_DAY;
    // The floor matters before the eve: 12 hours ahead of it gives -0.5 and so day -1, listed only
    // if daysBefore is at least 1. Truncation would make that day 0.
    const double day = std::floor((now - eve) / SECONDS_PER_DAY);
    return day >= -options_.daysBefore && day <= options_.daysAfter;
}

std::shared_ptr<const SantaRoute> SeasonalTraffic::route(double now) {
    const int year = SantaRoute::nightYear(now);
    // Held while a missing route is built, so two threads asking for the same year get one route
    // and the city list is asked once.
    std::lock_guard lock(mutex_);
    // A reference into the map, so the assignment below stores the new route for later calls.
    auto &route = routes_[year];
    if (!route)
        route = std::make_shared<SantaRoute>(cities_ ? cities_(year) : std::vector<SantaCity>(), year);
    return route;
}

std::vector<TrafficAircraft> SeasonalTraffic::aircraft(double now) {
    std::vector<TrafficAircraft> aircraft =
        traffic_ ? traffic_->aircraft(now) : std::vector<TrafficAircraft>();
    if (!sleighListed(now))
        return aircraft;
    // Rounds down to the last report: at 1003.7 the fix is 1000. The position is taken at that
    // same moment, so it matches its time stamp and stays the same until the next report.
    const double fixTime = std::floor(now / REPORT_INTERVAL) * REPORT_INTERVAL;
    const TrafficPathPoint point = route(now)->at(fixTime);
    TrafficAircraft sleigh;
    sleigh.identifier = SLEIGH_IDENTIFIER;
    sleigh.dataType = SLEIGH_DATA_TYPE;
    sleigh.latitude = point.latitude;
    sleigh.longitude = point.longitude;
    sleigh.altitudeFeet = point.altitudeFeet;
    sleigh.speedKnots = point.speedKnots;
    sleigh.heading = point.heading;
    sleigh.verticalRate = point.verticalRate;
    sleigh.fixTime = fixTime;
    sleigh.flightNumber = SLEIGH_FLIGHT_NUMBER;
    sleigh.callsign = SLEIGH_CALLSIGN;
    sleigh.registration = SLEIGH_REGISTRATION;
    sleigh.route = "North Pole-North Pole";
    aircraft.push_back(std::move(sleigh));
    return aircraft;
}

std::optional<nlohmann::json> SeasonalTraffic::metadata(std::string_view identifier, double now) {
    // While the sleigh is not listed, its identifier is passed on like any other.
    if (identifier != SLEIGH_IDENTIFIER || !sleighListed(now))
        return traffic_ ? traffic_->metadata(identifier, now) : std::nullopt;
    const auto night = route(now);
    return nlohmann::json{
        {"adshex", SLEIGH_IDENTIFIER},
        {"registration", SLEIGH_REGISTRATION},
        {"callsign", SLEIGH_CALLSIGN},
        {"flightNumber", SLEIGH_FLIGHT_NUMBER},
        {"aircraftType", "SLGH"},
        {"aircraftName", "Reindeer-drawn sleigh"},
        {"route", "North Pole-North Pole"},
        {"airline", {{"name", "Santa Air"}, {"icao", ""}, {"iata", ""}}},
        {"statusData",
         {{"depSchdUTC", std::round(night->departure())}, {"arrSchdUTC", std::round(night->arrival())}}},
    };
}

std::optional<std::vector<TrafficPathPoint>> SeasonalTraffic::flightPath(std::string_view identifier,
                                                                         double now) {
    if (identifier != SLEIGH_IDENTIFIER || !sleighListed(now))
        return traffic_ ? traffic_->flightPath(identifier, now) : std::nullopt;
    // Takes the exact time, not the rounded fix time that aircraft() uses.
    return route(now)->path(now);
}

} // namespace qz
