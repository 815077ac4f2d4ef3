#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>

namespace quorza {

// Usage events, off unless the user switches them on ("analyticsEnabled" in the settings), and
// never sent anywhere: each event is one JSON line appended to a local log,
// {"time": "<UTC ISO 8601>", "event": "<name>", "properties": {...}}.
class Analytics {
public:
    static constexpr const char *SETTINGS_KEY = "analyticsEnabled";
    // Seconds since 1970 UTC.
    using Clock = std::function<double()>;

    // <state directory>/analytics.jsonl.
    static std::filesystem::path defaultLogPath();

    Analytics(bool enabled, std::filesystem::path logPath, Clock clock = {});

    // The program's instance: disabled until start() says otherwise. start() replaces it, so it
    // belongs at launch, before other threads track anything.
    static Analytics &shared();
    static void start(bool enabled, std::filesystem::path logPath = defaultLogPath());

    bool isEnabled() const { return enabled_; }
    const std::filesystem::path &logPath() const { return logPath_; }

    // Appends one line when enabled; `properties` other than an object are left out. A log that
    // cannot be written is said once and then passed over. Thread-safe.
    void track(std::string_view event, const nlohmann::json &properties = nlohmann::json::object());

private:
    bool enabled_;
    std::filesystem::path logPath_;
    Clock clock_;
    std::mutex mutex_;
    bool failed_ = false;
};

} // namespace quorza
