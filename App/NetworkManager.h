#pragma once

#include "Platform/Net/URLSession.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qz {
class UserDefaults;
}

namespace quorza {

// Every HTTP request of the program: builds the GET request from a base URL and parameters, sends
// the build number, and screens each reply the same way before the caller sees it (the server
// clock, the service's "stop fetching" flag, success only for 200 to 202).
class NetworkManager {
public:
    using ParameterValue = std::variant<std::string, std::int64_t, double, bool>;
    using Parameters = std::map<std::string, ParameterValue>;
    using Data = std::vector<std::uint8_t>;
    using Completion = std::function<void(bool success, std::optional<Data> data)>;
    // Seconds since 1970 by the device's clock.
    using Clock = std::function<double()>;

    static constexpr const char *BLOCKED_DEFAULTS_KEY = "kHasBeenBlockedFromRemoteTileFetches";
    static constexpr const char *VERSION_HEADER = "X-QZ-VERSION";
    static constexpr const char *SERVER_TIME_HEADER = "x-qz-s-time";
    static constexpr const char *DISABLED_HEADER = "x-qz-disabled";

    // `defaults` receives the blocked flag: the store the engine's tile loading reads. Without
    // `buildNumber` no version header is sent.
    NetworkManager(std::shared_ptr<qz::UserDefaults> defaults, std::optional<std::string> buildNumber,
                   Clock deviceClock = {});

    // The program's one instance. Made on first use from what configureShared() was given; using
    // it before is a programming error.
    static NetworkManager &shared();
    static void configureShared(std::shared_ptr<qz::UserDefaults> defaults,
                                std::optional<std::string> buildNumber);

    // Starts a GET of `url` with `parameters` as its query on `session`. The completion runs once,
    // on the session's delegate queue, or at once from this call when no URL can be formed (then
    // the result is null).
    std::shared_ptr<qz::URLSessionDataTask> request(const std::string &url, const Parameters &parameters,
                                                    qz::URLSession &session, Completion completion);

    // The base URL, then "?" and the parameters when there are any. Keys and string values are
    // percent-encoded; a pair whose text is not valid UTF-8 is left out.
    static std::string urlString(const std::string &url, const Parameters &parameters);
    // The "bounds" parameter: maximum and minimum latitude, maximum and minimum longitude, each
    // in the shortest text that reads back as the same double.
    static std::string boundsParameter(double maxLatitude, double minLatitude, double maxLongitude,
                                       double minLongitude);

    // What a finished task means to its caller; records the server clock and the blocked flag.
    // Public so that the rules can be checked without a server.
    std::pair<bool, std::optional<Data>>
    screen(std::optional<Data> data, const std::optional<qz::HTTPURLResponse> &response, bool failed);

    double serverTime() const { return serverTime_.load(std::memory_order_relaxed); }
    double serverTimeOffset() const { return serverTimeOffset_.load(std::memory_order_relaxed); }
    // The device's time moved onto the service's clock: the clock that fix times are in.
    double serverNow() const;

    // For logos: short timeouts, never an answer from the local cache.
    qz::URLSession &defaultSession() { return *defaultSession_; }

private:
    std::shared_ptr<qz::UserDefaults> defaults_;
    const std::optional<std::string> buildNumber_;
    const Clock deviceClock_;
    std::shared_ptr<qz::URLSession> defaultSession_;
    std::atomic<double> serverTime_ = 0.0;
    std::atomic<double> serverTimeOffset_ = 0.0;
};

} // namespace quorza
