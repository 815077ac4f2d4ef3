#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

// Faults the flight-data service can be told to show, for tests and soak runs. Each applies to a
// share `rate` of the replies (chosen by a counter, so runs repeat).
struct FlightDataFaults {
    double delaySeconds = 0;
    // 0: the normal status.
    int status = 0;
    bool truncate = false;
    bool invalidJSON = false;
    bool disabled = false;
    double clockSkewSeconds = 0;
    // Share of the aircraft left out of each positions reply.
    double dropShare = 0;
    double rate = 1;

    static constexpr double MAX_DELAY_SECONDS = 30;

    // "delay=2,status=503,truncate,invalid-json,disabled,skew=-30,drop=0.1,rate=0.5"; none, with
    // `error` set, for an unknown fault or a value out of range.
    static std::optional<FlightDataFaults> parse(std::string_view list, std::string &error);
};

enum class SantaMode { automatic, on, off };

// Santa's sleigh in the traffic: always, never, or in the festive window around 24 December.
struct SantaOptions {
    SantaMode mode = SantaMode::automatic;
    // The window of the automatic mode, in whole days (UTC) before and after 24 December.
    int daysBefore = 23;
    int daysAfter = 2;
    // The geocoder's places, the cities of the route; empty: the program's resources.
    std::filesystem::path placesFile;

    // "on", "off" or "auto".
    static std::optional<SantaMode> parseMode(std::string_view text);
};

// Where the flight-data service's traffic comes from and how it misbehaves.
struct FlightDataConfig {
    // The simulated world traffic, used unless a receiver is named.
    int trafficCount = 20000;
    std::uint64_t seed = 2026;
    // A receiver's aircraft.json: an http:// URL or a file, read every second.
    std::string aircraftJSON;
    // A BaseStation feed: HOST:PORT, or a file of recorded lines.
    std::string sbs;
    FlightDataFaults faults;
    SantaOptions santa;
    // Seconds since 1970; the system clock when empty.
    std::function<double()> clock;
};

} // namespace qz
