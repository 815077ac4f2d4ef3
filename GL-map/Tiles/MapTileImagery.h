#pragma once

#include "PThreadMutex.h"

#include <chrono>
#include <memory>

namespace qz {

class URLSessionDataTask;

enum class MapTileImageryState { notLoaded, loading, loaded };

// The loading state of one kind of imagery of a tile. Every access takes the owning tile's mutex;
// once the tile is gone its state reads as not loaded and writes are skipped.
class MapTileImagery {
public:
    explicit MapTileImagery(std::weak_ptr<PThreadMutex> mutex) : mutex_(std::move(mutex)) {}

    using Clock = std::chrono::steady_clock;
    // Waits between a failed load and its retry: 1 s, doubling with each failure in a row.
    static constexpr Clock::duration FIRST_RETRY_DELAY = std::chrono::seconds(1);
    static constexpr Clock::duration LONGEST_RETRY_DELAY = std::chrono::seconds(60);

    MapTileImageryState state() const;
    void setState(MapTileImageryState state);
    // Moves notLoaded to loading in one step; false (and no change) from any other state, and
    // while a failed load waits for its retry.
    bool beginLoading(Clock::time_point now = Clock::now());
    // Back to notLoaded after a failed load (an error status or a body that is no image), the
    // request forgotten; returns when the retry is due.
    Clock::time_point loadFailed(Clock::time_point now = Clock::now());
    // Loaded; earlier failures are forgotten and the request is forgotten.
    void loadSucceeded();
    // Loading, or failed and waiting to try again: imagery is expected but not there.
    bool awaitsImagery() const;

    std::shared_ptr<URLSessionDataTask> networkTask() const;
    void setNetworkTask(std::shared_ptr<URLSessionDataTask> task);
    // Cancels the request in flight, if any, and forgets it; optionally sets the state too.
    void cancelNetworkTask();
    void cancelNetworkTask(MapTileImageryState newState);

private:
    template <class F>
    auto locked(F &&work) const;

    std::weak_ptr<PThreadMutex> mutex_;
    MapTileImageryState state_ = MapTileImageryState::notLoaded;
    std::shared_ptr<URLSessionDataTask> networkTask_;
    int failures_ = 0;
    Clock::time_point retryAt_;
};

} // namespace qz
