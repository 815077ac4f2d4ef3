#pragma once

#include "FlightPathPoint.h"
#include "PositionRecord.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorza {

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

    // A latitude and longitude that name a place on the globe.
    static bool isPlace(double lat, double lon);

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
