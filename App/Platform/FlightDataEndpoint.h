#pragma once

#include "Platform/CommandLine.h"

#include <memory>
#include <string>

namespace qz {
class StandinServer;
class UserDefaults;
} // namespace qz

namespace quorza {

// Where the live traffic comes from this run: the flight-data service named on the command line
// or in the settings ("flightDataEndpoint", a base URL), else the stand-in already serving this
// process's tiles, else a stand-in of its own on a loopback port.
class FlightDataEndpoint {
public:
    static constexpr const char *SETTINGS_KEY = "flightDataEndpoint";

    // A command-line value is this run's only and never written; a value that is no web address
    // counts as unset. `message` gets one line naming such a value, or saying that a stand-in was
    // needed but could not start.
    static FlightDataEndpoint configure(const CommandLine &commandLine, qz::UserDefaults &defaults,
                                        const qz::StandinServer *runningStandin, std::string &message);

    FlightDataEndpoint(FlightDataEndpoint &&) noexcept;
    FlightDataEndpoint &operator=(FlightDataEndpoint &&) noexcept;
    ~FlightDataEndpoint();

    // Empty when there is none.
    const std::string &baseURL() const { return baseURL_; }
    // The service's one script, "<base>/api.php".
    std::string apiURL() const;
    // The stand-in started for the flight data alone, or null.
    const qz::StandinServer *standin() const { return standin_.get(); }

private:
    FlightDataEndpoint();

    std::string baseURL_;
    std::unique_ptr<qz::StandinServer> standin_;
};

} // namespace quorza
