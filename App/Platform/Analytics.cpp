/*
 * Appends usage events to a local file through one replaceable program-wide instance. An event is
 * turned into text first, and only the file work and the failure flag are under the mutex.
 */
#include "Platform/Analytics.h"

#include "Platform/StateDirectory.h"
#include "Support/Log.h"

#include <QDateTime>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>

namespace quorza {

namespace {
double systemNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Rounded to whole milliseconds: 1.5 gives 1970-01-01T00:00:01.500Z.
std::string isoTime(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000)), Qt::UTC)
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

// Held by pointer so that start() can swap the object; a reference from shared() is valid only
// until then.
std::unique_ptr<Analytics> &sharedInstance() {
    static std::unique_ptr<Analytics> instance =
        std::make_unique<Analytics>(false, Analytics::defaultLogPath());
    return instance;
}
} // namespace

std::filesystem::path Analytics::defaultLogPath() {
    return applicationStateDirectory() / "analytics.jsonl";
}

Analytics::Analytics(bool enabled, std::filesystem::path logPath, Clock clock)
    : enabled_(enabled), logPath_(std::move(logPath)), clock_(clock ? std::move(clock) : systemNow) {}

Analytics &Analytics::shared() {
    return *sharedInstance();
}

void Analytics::start(bool enabled, std::filesystem::path logPath) {
    sharedInstance() = std::make_unique<Analytics>(enabled, std::move(logPath));
}

void Analytics::track(std::string_view event, const nlohmann::json &properties) {
    // Read without the lock, as it is not changed after construction.
    if (!enabled_)
        return;
    // Stamped before the lock is taken, so lines from several threads may be slightly out of time
    // order.
    nlohmann::json line = {{"time", isoTime(clock_())}, {"event", std::string(event)}};
    if (properties.is_object())
        line["properties"] = properties;
    // Texts from outside (flight numbers) may not be UTF-8; they are written with replacements.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::lock_guard lock(mutex_);
    if (failed_)
        return;
    // The error is not looked at: a missing folder shows up as a failed stream below.
    std::error_code error;
    std::filesystem::create_directories(logPath_.parent_path(), error);
    std::ofstream file(logPath_, std::ios::app | std::ios::binary);
    file << text;
    // Flushed before the test so that a write error is seen here and not lost in the destructor.
    file.flush();
    if (!file) {
        failed_ = true;
        qz::qzLog("quorza3d: the usage log " + logPath_.string() +
                  " cannot be written; no more events are kept");
    }
}

} // namespace quorza
