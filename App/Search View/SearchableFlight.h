#pragma once

#include <memory>
#include <optional>
#include <string>

namespace qz {
class Marker;
}

namespace quorza {

// What search knows of one live aircraft; the main screen makes one from each plane marker.
struct SearchableFlight {
    // The aircraft's identifier in the flight data.
    std::string identifier;
    std::optional<std::string> flightNumber;
    std::optional<std::string> callsign;
    std::optional<std::string> registration;
    // "LHR-JFK".
    std::optional<std::string> route;
    // The plane marker, to select it when the result is chosen.
    std::weak_ptr<qz::Marker> marker;
};

} // namespace quorza
