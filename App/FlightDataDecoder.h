#pragma once

#include "FlightPathPoint.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// Reads the flight-data service's replies. Runs on a session's queue; never trusts the bytes: a
// reply that is not an accepted envelope gives nothing, and a record that lacks a required member
// is skipped on its own.
class FlightDataDecoder {
public:
    // Data type of the seasonal sleigh.
    static constexpr std::int64_t SLEIGH_DATA_TYPE = 98;
    // Deeper documents are refused before they are parsed.
    static constexpr int MAX_NESTING = 64;

    using Bytes = std::span<const std::uint8_t>;

    // The payload of a reply that is a JSON object whose "success" is true.
    static std::optional<nlohmann::json> payload(Bytes body);
    static std::optional<std::vector<PositionRecord>> positions(Bytes body);
    // The payload object whole; a reply that does not parse is logged as "Error ...".
    static std::optional<nlohmann::json> metadata(Bytes body);
    // Newest first; heights clamped to 0 and turned into metres, and a point at the same place as
    // the one kept before it left out.
    static std::optional<std::vector<FlightPathPoint>> flightPath(Bytes body);
};

} // namespace quorza
