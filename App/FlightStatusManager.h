#pragma once

#include "FlightStatus.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quorza {

// The "statusData" member of an aircraft's metadata, each member absent unless it had the
// expected JSON type.
struct StatusData {
    std::optional<double> depSchdUTC, depEstUTC, depActUTC;
    std::optional<double> arrSchdUTC, arrEstUTC, arrActUTC;
    std::optional<std::int64_t> depOffset, arrOffset;
    std::optional<std::string> departureApt, arrivalApt;

    // From the metadata dictionary; all absent when it has no "statusData" object.
    static StatusData fromMetadata(const nlohmann::json &metadata);
};

class FlightStatusManager {
public:
    // Times are seconds since 1970 UTC. More than 15 minutes off the schedule is early or late;
    // an actual time decides over an estimated one, and cancelled over both.
    static FlightStatus flightStatus(double scheduled, std::optional<double> estimated,
                                     std::optional<double> actual, bool cancelled);

    // The status of each end, absent when that end has no scheduled time.
    static std::optional<FlightStatus> departureStatus(const StatusData &data);
    static std::optional<FlightStatus> arrivalStatus(const StatusData &data);
};

} // namespace quorza
