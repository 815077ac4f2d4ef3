#pragma once

#include "Math/LatLon.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorza {

// What the detail panel shows of one aircraft: the fields of its marker that the panel reads,
// copied on the main thread whenever the marker asks for a refresh.
struct PlaneDetails {
    std::optional<std::string> flightNo, registration, callsign, airlineICAO;
    // Knots, feet, degrees clockwise from north.
    std::optional<double> speed, altitude, heading;
    // Where the aircraft is now.
    qz::LatLon coordinate;
    // The last aircraft-metadata payload, kept whole.
    std::optional<nlohmann::json> metadata;
    // False from selection until the metadata reply has arrived.
    bool hasHadInitialMetadataUpdate = false;
};

} // namespace quorza
