#include "Platform/FlightDataEndpoint.h"

#include "Platform/EndpointSetting.h"
#include "StandinServer.h"

namespace quorza {

// These are defined here because the header only declares StandinServer, and destroying the
// unique_ptr needs the complete type.
FlightDataEndpoint::FlightDataEndpoint() = default;
FlightDataEndpoint::FlightDataEndpoint(FlightDataEndpoint &&) noexcept = default;
FlightDataEndpoint &FlightDataEndpoint::operator=(FlightDataEndpoint &&) noexcept = default;
FlightDataEndpoint::~FlightDataEndpoint() = default;

FlightDataEndpoint FlightDataEndpoint::configure(const CommandLine &commandLine, qz::UserDefaults &defaults,
                                                 const qz::StandinServer *runningStandin,
                                                 std::string &message) {
    FlightDataEndpoint endpoint;
    endpoint.baseURL_ = chosenSetting(commandLine.feedURL, defaults, SETTINGS_KEY);
    dropUnlessWebAddress(endpoint.baseURL_, SETTINGS_KEY, "the built-in flight-data service stands in",
                         message);
    // apiURL() adds its own slash, so a base ending in "/feed//" is cut to "/feed" and gives
    // "/feed/api.php".
    while (!endpoint.baseURL_.empty() && endpoint.baseURL_.back() == '/')
        endpoint.baseURL_.pop_back();
    if (!endpoint.baseURL_.empty())
        return endpoint;
    if (!runningStandin) {
        qz::StandinConfig config;
        config.flightData.santa.mode = commandLine.santa;
        endpoint.standin_ = qz::StandinServer::startEmbedded(config);
        runningStandin = endpoint.standin_.get();
    }
    if (!runningStandin) {
        appendToMessage(message, "the built-in flight-data service could not start: no live traffic");
        return endpoint;
    }
    endpoint.baseURL_ = runningStandin->url();
    return endpoint;
}

// Check baseURL() first: with an empty base this is just "/api.php".
std::string FlightDataEndpoint::apiURL() const {
    return baseURL_ + "/api.php";
}

} // namespace quorza
