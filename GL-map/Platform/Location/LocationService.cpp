/*
 * Supplies positions from a list of fixes filled once at construction, and reports them to a
 * delegate through the main queue. Authorisation must be granted before updates start; starting
 * reports the current fix and, for a replay, launches a timer thread. That thread moves nothing
 * itself: each tick posts a block that advances the replay on the main thread. The stop flag,
 * under its mutex, is what the two threads share.
 */
#include "Platform/Location/LocationService.h"

#include "MapOptions.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Location/NMEA.h"
#include "Support/Log.h"

#include <chrono>
#include <fstream>
#include <iterator>

namespace qz {

namespace {

std::vector<LatLon> replayFixes(const std::filesystem::path &log) {
    std::ifstream in(log, std::ios::binary);
    if (!in) {
        qzLog("Location: cannot read the NMEA log " + log.string());
        return {};
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<LatLon> fixes;
    for (const NMEAFix &fix : NMEA::parseLog(text))
        fixes.emplace_back(fix.latitude, fix.longitude);
    if (fixes.empty())
        qzLog("Location: the NMEA log " + log.string() + " holds no position fix");
    return fixes;
}

} // namespace

LocationService::LocationService(const MapOptions &options)
    : replayInterval_(options.locationReplayInterval) {
    // A fixed position wins over a replay log, which is then not even opened.
    if (options.fixedLocation)
        fixes_.push_back(*options.fixedLocation);
    else if (!options.locationReplayLog.empty())
        fixes_ = replayFixes(options.locationReplayLog);
    // With the status already denied, a later authorisation request returns early and the delegate
    // gets no callback.
    if (fixes_.empty())
        status_ = LocationAuthorizationStatus::denied;
}

LocationService::~LocationService() {
    stopReplayTimer();
}

void LocationService::requestWhenInUseAuthorization() {
    if (status_ != LocationAuthorizationStatus::notDetermined)
        return;
    status_ = LocationAuthorizationStatus::authorizedWhenInUse;
    MainQueue::shared().async([lifetime = std::weak_ptr<LocationService *>(lifetime_)] {
        if (auto self = lifetime.lock(); self && (*self)->delegate_)
            (*self)->delegate_->locationManager(**self, (*self)->status_);
    });
}

std::optional<LatLon> LocationService::location() const {
    if (fixes_.empty())
        return std::nullopt;
    return fixes_[current_];
}

void LocationService::startUpdatingLocation() {
    if (updating_ || fixes_.empty() || status_ != LocationAuthorizationStatus::authorizedWhenInUse)
        return;
    updating_ = true;
    // Forgetting the last report lets the first one after a restart pass the distance filter, even
    // if the position has not changed.
    lastReported_.reset();
    report(fixes_[current_]);
    if (fixes_.size() > 1 && replayInterval_ > 0)
        startReplayTimer();
}

// The replay index is kept, so starting again resumes at the fix where it stopped.
void LocationService::stopUpdatingLocation() {
    updating_ = false;
    stopReplayTimer();
}

void LocationService::deliverNextFix() {
    if (!updating_ || current_ + 1 >= fixes_.size())
        return;
    ++current_;
    report(fixes_[current_]);
}

void LocationService::report(const LatLon &location) {
    // Distance is measured from the last reported position, not from the previous fix, so small
    // steps add up. With a filter of 10 and steps of 4 m in a straight line, 4 and 8 are held back
    // and 12 is reported.
    if (lastReported_ && lastReported_->distanceFrom(location) < distanceFilter)
        return;
    lastReported_ = location;
    MainQueue::shared().async([lifetime = std::weak_ptr<LocationService *>(lifetime_), location] {
        auto self = lifetime.lock();
        // Checked again when the block runs, because updates may have been stopped after it was
        // posted.
        if (self && (*self)->updating_ && (*self)->delegate_)
            (*self)->delegate_->locationManager(**self, std::vector<LatLon>{location});
    });
}

void LocationService::startReplayTimer() {
    // Assigning to a std::thread that is still joinable ends the program, so an earlier timer is
    // joined first.
    stopReplayTimer();
    timerStopping_ = false;
    const auto interval = std::chrono::duration<double>(replayInterval_);
    // The timer only posts; the replay itself moves on the main thread.
    timer_ = std::thread([this, interval, lifetime = std::weak_ptr<LocationService *>(lifetime_)] {
        std::unique_lock lock(timerMutex_);
        // The wait gives false on a timeout, which posts one tick, and true once stopping is set,
        // which ends the thread. The first tick comes a full interval after the start.
        while (!timerWake_.wait_for(lock, interval, [this] { return timerStopping_; }))
            MainQueue::shared().async([lifetime] {
                if (auto self = lifetime.lock())
                    (*self)->deliverNextFix();
            });
    });
}

void LocationService::stopReplayTimer() {
    if (!timer_.joinable())
        return;
    {
        // Setting the flag under the lock keeps the wake-up from falling between the thread's test
        // and its wait. The lock must be released before the join, since the thread needs it to
        // leave its wait.
        std::lock_guard lock(timerMutex_);
        timerStopping_ = true;
    }
    timerWake_.notify_all();
    timer_.join();
}

} // namespace qz
