#pragma once

#include "AirportCatalogue.h"
#include "TrafficSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz {

class PlaceDatabase;

// A city Santa may visit, with its offset from UTC on Christmas Eve.
struct SantaCity {
    std::string name;
    std::string country;
    double latitude = 0;
    double longitude = 0;
    std::uint32_t population = 0;
    // Seconds east of UTC.
    std::int32_t utcOffset = 0;
};

// Where Santa passes and when (server seconds since 1970).
struct SantaStop {
    std::string name;
    std::string country;
    double latitude = 0;
    double longitude = 0;
    double time = 0;
};

// Santa's night of 24 December of one year: from the North Pole over the world's big cities, each
// within MIDNIGHT_WINDOW of its local midnight, zone by zone from east to west, and home again.
// Within a zone he sweeps north to south or south to north. Of all such nights the one chosen
// passes the most cities, the big ones counting for more, with no hop faster than
// MAX_SPEED_KNOTS on average, each city as near its midnight and each hop as near
// SLEIGH_SPEED_KNOTS as that allows. The sleigh slows down over every city. Outside the night it
// waits at the pole.
class SantaRoute {
public:
    // A hair off the pole, where headings are still defined.
    static constexpr double POLE_LATITUDE = 89.99;
    // To and from the pole, and the pace no hop is pushed beyond without need.
    static constexpr double SLEIGH_SPEED_KNOTS = 1100;
    static constexpr double MAX_SPEED_KNOTS = 3000;
    // Seconds.
    static constexpr double MIDNIGHT_WINDOW = 55 * 60;
    static constexpr double STOP_ALTITUDE_FEET = 1500;

    SantaRoute(std::vector<SantaCity> cities, int year);

    // The cities of at least MIN_POPULATION, thinned so that the biggest of any near group stays,
    // each with the offset of its nearest airport's zone (or of its longitude when none is near).
    static constexpr std::uint32_t MIN_POPULATION = 1'000'000;
    static std::vector<SantaCity> cities(const PlaceDatabase &places, const std::vector<SimAirport> &airports,
                                         int year);
    // 25 December 00:00 UTC of `year`, seconds since 1970.
    static double christmasUTC(int year);
    // The year of the night in question at `time`: this December's, or last December's in the
    // first half of the year.
    static int nightYear(double time);

    // The pole, the cities by time, the pole.
    const std::vector<SantaStop> &stops() const { return stops_; }
    double departure() const { return stops_.front().time; }
    double arrival() const { return stops_.back().time; }

    // Position, altitude, speed, heading and vertical rate at `time`.
    TrafficPathPoint at(double time) const;
    // The flight so far at `time`, newest first: a point every PATH_INTERVAL seconds from the
    // departure (three points at the pole while it waits).
    static constexpr double PATH_INTERVAL = 120;
    std::vector<TrafficPathPoint> path(double time) const;

private:
    std::vector<SantaStop> stops_;
};

} // namespace qz
