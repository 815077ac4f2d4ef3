#pragma once

#include "Math/LatLon.h"

#include <optional>

namespace quorza {

// One point of a flight path as decoded from the service; the height of `coordinate` is in
// metres, `altitude` is the same height in feet.
struct FlightPathPoint {
    qz::LatLon coordinate;
    std::optional<double> altitude;
    std::optional<double> speed;
    std::optional<double> heading;
    // Feet per minute, as received.
    std::optional<double> vertRate;
    // Server seconds since 1970.
    double ts = 0;
};

} // namespace quorza
