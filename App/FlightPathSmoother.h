#pragma once

#include "FlightPathPoint.h"

#include <vector>

namespace quorza {

// Takes the saw teeth and single-report spikes out of a flight path's altitude profile before it
// is drawn as a curtain. Only heights change; no point is added or removed.
class FlightPathSmoother {
public:
    // `points` newest first.
    static std::vector<FlightPathPoint> smooth(std::vector<FlightPathPoint> points);
};

} // namespace quorza
