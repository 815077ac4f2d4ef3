#pragma once

#include "Math/LatLon.h"

#include <chrono>

namespace qz::SunPosition {

// The point where the sun stands at the zenith at the given instant, with the given height in metres.
LatLon subsolarPoint(std::chrono::system_clock::time_point date, double height);

} // namespace qz::SunPosition
