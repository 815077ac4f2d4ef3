#pragma once

#include "Math/Color.h"

#include <chrono>
#include <optional>

namespace quorza {

enum class FlightStatusDesignation { early, onTime, late, cancelled };

// The colour the detail panel shows a designation in.
qz::Color color(FlightStatusDesignation designation);

using FlightTime = std::chrono::sys_time<std::chrono::duration<double>>;

// One end of a flight (departure or arrival) classified against its schedule.
struct FlightStatus {
    FlightStatusDesignation status = FlightStatusDesignation::onTime;
    // The actual time if known, else the estimated one, else the scheduled one.
    FlightTime bestTime;
    FlightTime scheduledTime;
    std::optional<FlightTime> estimatedTime;
    std::optional<FlightTime> actualTime;
    bool cancelled = false;
};

} // namespace quorza
