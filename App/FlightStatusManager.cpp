/*
 * Classifies each end of a flight against its schedule and gives the colour for the result.
 * StatusData::fromMetadata extracts the times, departureStatus and arrivalStatus pick the three
 * that belong to their end, and both go through endStatus to flightStatus, where the decision is
 * made. Nothing is stored between calls.
 */
#include "FlightStatusManager.h"

#include "Platform/JSONValue.h"

namespace quorza {

using qz::operator>>;

namespace {

constexpr double TOLERANCE_SECONDS = 900;

FlightTime timeOf(double seconds) {
    return FlightTime(std::chrono::duration<double>(seconds));
}

std::optional<FlightTime> timeOf(std::optional<double> seconds) {
    return seconds ? std::optional(timeOf(*seconds)) : std::nullopt;
}

// The limits themselves still count as on time: with a schedule of 10000, times from 9100 to 10900
// are onTime, 10901 is late and 9099 is early.
FlightStatusDesignation against(double scheduled, double time) {
    if (time > scheduled + TOLERANCE_SECONDS)
        return FlightStatusDesignation::late;
    if (time < scheduled - TOLERANCE_SECONDS)
        return FlightStatusDesignation::early;
    return FlightStatusDesignation::onTime;
}

std::optional<FlightStatus> endStatus(std::optional<double> scheduled, std::optional<double> estimated,
                                      std::optional<double> actual) {
    if (!scheduled)
        return std::nullopt;
    // Cancellation is passed as false, so a status made here can only be early, onTime or late.
    return FlightStatusManager::flightStatus(*scheduled, estimated, actual, false);
}

} // namespace

qz::Color color(FlightStatusDesignation designation) {
    switch (designation) {
    case FlightStatusDesignation::early:
    case FlightStatusDesignation::onTime:
        return {60 / 255.0, 223 / 255.0, 126 / 255.0, 1};
    case FlightStatusDesignation::late:
    case FlightStatusDesignation::cancelled:
        // Leaves the switch for the red below, which also gives the function a return value on
        // every path.
        break;
    }
    return {203 / 255.0, 37 / 255.0, 41 / 255.0, 1};
}

StatusData StatusData::fromMetadata(const nlohmann::json &metadata) {
    StatusData data;
    auto status = qz::JSONMember(metadata, "statusData");
    if (!status)
        return data;
    const nlohmann::json &object = *status;
    // The three readers differ only in the type they accept; a missing or unsuitable member leaves
    // its own field absent and does not affect the others.
    auto number = [&](const char *key) {
        return qz::JSONMember(object, key) >> [](const nlohmann::json &v) {
            return qz::JSONScalar(v);
        };
    };
    auto integer = [&](const char *key) {
        return qz::JSONMember(object, key) >> [](const nlohmann::json &v) {
            return qz::JSONInt(v);
        };
    };
    auto text = [&](const char *key) {
        return qz::JSONMember(object, key) >> [](const nlohmann::json &v) {
            return qz::JSONString(v);
        };
    };
    data.depSchdUTC = number("depSchdUTC");
    data.depEstUTC = number("depEstUTC");
    data.depActUTC = number("depActUTC");
    data.arrSchdUTC = number("arrSchdUTC");
    data.arrEstUTC = number("arrEstUTC");
    data.arrActUTC = number("arrActUTC");
    data.depOffset = integer("depOffset");
    data.arrOffset = integer("arrOffset");
    data.departureApt = text("departureApt");
    data.arrivalApt = text("arrivalApt");
    return data;
}

FlightStatus FlightStatusManager::flightStatus(double scheduled, std::optional<double> estimated,
                                               std::optional<double> actual, bool cancelled) {
    FlightStatus status;
    status.scheduledTime = timeOf(scheduled);
    status.estimatedTime = timeOf(estimated);
    status.actualTime = timeOf(actual);
    // Falls back from actual to estimated to scheduled. With 1000 scheduled, 4000 estimated and
    // 1500 actual, the best time is 1500 and the status onTime, as 500 seconds is within the
    // tolerance; the late estimate has no say.
    status.bestTime = status.actualTime.value_or(status.estimatedTime.value_or(status.scheduledTime));
    status.cancelled = cancelled;
    // Cancellation changes only the designation; the times filled in above stay available to the
    // caller.
    if (cancelled)
        status.status = FlightStatusDesignation::cancelled;
    else if (actual)
        status.status = against(scheduled, *actual);
    else if (estimated)
        status.status = against(scheduled, *estimated);
    else
        status.status = FlightStatusDesignation::onTime;
    return status;
}

std::optional<FlightStatus> FlightStatusManager::departureStatus(const StatusData &data) {
    return endStatus(data.depSchdUTC, data.depEstUTC, data.depActUTC);
}

std::optional<FlightStatus> FlightStatusManager::arrivalStatus(const StatusData &data) {
    return endStatus(data.arrSchdUTC, data.arrEstUTC, data.arrActUTC);
}

} // namespace quorza
