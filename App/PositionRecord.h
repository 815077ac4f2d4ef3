#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorza {

// One aircraft of a positions reply, with every required member present and usable.
struct PositionRecord {
    std::string identifier;
    std::int64_t dataType = 0;
    double lat = 0;
    double lon = 0;
    // Feet, as sent (may be negative).
    double altitude = 0;
    double speed = 0;
    double heading = 0;
    // Server seconds since 1970.
    double mtime = 0;
    std::optional<double> vertRate;
    std::optional<std::int64_t> model;
    std::optional<std::string> flightNumber;
    std::optional<std::string> route;
    std::optional<std::string> callsign;
    std::optional<std::string> registration;
};

} // namespace quorza
