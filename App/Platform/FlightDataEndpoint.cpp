#include "Platform/FlightDataEndpoint.h"

#include "Platform/UserDefaults.h"
#include "StandinServer.h"

namespace quorza {

FlightDataEndpoint::FlightDataEndpoint() = default;
FlightDataEndpoint::FlightDataEndpoint(FlightDataEndpoint &&) noexcept = default;
FlightDataEndpoint &FlightDataEndpoint::operator=(FlightDataEndpoint &&) noexcept = default;
FlightDataEndpoint::~FlightDataEndpoint() = default;

FlightDataEndpoint FlightDataEndpoint::configure(const CommandLine &commandLine, qz::UserDefaults &defaults,
                                                 const qz::StandinServer *runningStandin,
                                                 std::string &message) {
    if (commandLine.feedURL)
        defaults.setVolatileValue(*commandLine.feedURL, SETTINGS_KEY);
    FlightDataEndpoint endpoint;
    if (auto configured = defaults.stringForKey(SETTINGS_KEY); configured && !configured->empty()) {
        endpoint.baseURL_ = *configured;
        while (!endpoint.baseURL_.empty() && endpoint.baseURL_.back() == '/')
            endpoint.baseURL_.pop_back();
        return endpoint;
    }
    if (!runningStandin) {
        endpoint.standin_ = qz::StandinServer::startEmbedded();
        runningStandin = endpoint.standin_.get();
    }
    if (!runningStandin) {
        message = "the built-in flight-data service could not start: no live traffic";
        return endpoint;
    }
    endpoint.baseURL_ = runningStandin->url();
    return endpoint;
}

std::string FlightDataEndpoint::apiURL() const {
    return baseURL_ + "/api.php";
}

} // namespace quorza
