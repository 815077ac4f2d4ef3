#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// One aircraft as the positions reply lists it. Empty strings are unknown.
struct TrafficAircraft {
    std::string identifier;
    int dataType = 1;
    double latitude = 0;
    double longitude = 0;
    double altitudeFeet = 0;
    double speedKnots = 0;
    double heading = 0;
    // Server seconds since 1970 of this fix.
    double fixTime = 0;
    std::optional<double> verticalRate;
    int model = 3;
    std::string flightNumber;
    std::string route;
    std::string callsign;
    std::string registration;
};

// One point of a flight's history, in the units of the flight-path reply.
struct TrafficPathPoint {
    double latitude = 0;
    double longitude = 0;
    double altitudeFeet = 0;
    double speedKnots = 0;
    double heading = 0;
    double verticalRate = 0;
    double time = 0;
};

// Where the flight-data service's aircraft come from. Called from several server threads at once.
class TrafficSource {
public:
    virtual ~TrafficSource() = default;

    // Every aircraft with a position at `now` (server seconds since 1970).
    virtual std::vector<TrafficAircraft> aircraft(double now) = 0;
    // None for an aircraft that is not known at `now`.
    virtual std::optional<nlohmann::json> metadata(std::string_view identifier, double now) = 0;
    // Newest first.
    virtual std::optional<std::vector<TrafficPathPoint>> flightPath(std::string_view identifier,
                                                                    double now) = 0;
};

} // namespace qz
