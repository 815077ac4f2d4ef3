/*
 * Guards the load state of one kind of imagery by running each read and write as a short closure
 * under the tile's mutex. A load starts with beginLoading and ends in loadSucceeded or loadFailed;
 * each failure pushes back the time at which beginLoading agrees again. Requests are taken out
 * under the lock but cancelled after it is released.
 */
#include "Tiles/MapTileImagery.h"

#include "Platform/Net/URLSessionDataTask.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace qz {

template <class F>
auto MapTileImagery::locked(F &&work) const {
    using Result = decltype(work());
    // The promoted pointer keeps the mutex alive for the whole call. If it has expired, the caller
    // gets a value-initialized result: notLoaded, false or a null task.
    auto mutex = mutex_.lock();
    if constexpr (std::is_void_v<Result>) {
        if (mutex)
            mutex->sync(work);
    } else {
        return mutex ? mutex->sync(work) : Result{};
    }
}

MapTileImageryState MapTileImagery::state() const {
    return locked([this] { return state_; });
}

void MapTileImagery::setState(MapTileImageryState state) {
    locked([this, state] { state_ = state; });
}

bool MapTileImagery::beginLoading(Clock::time_point now) {
    return locked([this, now] {
        // retryAt_ means nothing before the first failure, so it counts only while failures_ is
        // above 0.
        if (state_ != MapTileImageryState::notLoaded || (failures_ > 0 && now < retryAt_))
            return false;
        state_ = MapTileImageryState::loading;
        return true;
    });
}

MapTileImagery::Clock::time_point MapTileImagery::loadFailed(Clock::time_point now) {
    return locked([this, now] {
        state_ = MapTileImageryState::notLoaded;
        networkTask_.reset();
        Clock::duration delay = LONGEST_RETRY_DELAY;
        // The waits are 1, 2, 4, 8, 16 and 32 s, then 60 s from the seventh failure in a row. The
        // bound also keeps the shift from overflowing.
        if (failures_ < 6)
            delay = std::min(FIRST_RETRY_DELAY * (1 << failures_), LONGEST_RETRY_DELAY);
        ++failures_;
        retryAt_ = now + delay;
        return retryAt_;
    });
}

void MapTileImagery::loadSucceeded() {
    cancelNetworkTask(MapTileImageryState::loaded);
    locked([this] { failures_ = 0; });
}

bool MapTileImagery::awaitsImagery() const {
    return locked([this] { return state_ == MapTileImageryState::loading || failures_ > 0; });
}

std::shared_ptr<URLSessionDataTask> MapTileImagery::networkTask() const {
    return locked([this] { return networkTask_; });
}

void MapTileImagery::setNetworkTask(std::shared_ptr<URLSessionDataTask> task) {
    locked([this, &task] { networkTask_ = std::move(task); });
}

void MapTileImagery::cancelNetworkTask() {
    // Cancel outside the lock: a cancelled task completes, and its completion takes this lock.
    auto task = locked([this] { return std::exchange(networkTask_, nullptr); });
    if (task)
        task->cancel();
}

void MapTileImagery::cancelNetworkTask(MapTileImageryState newState) {
    // State and request change in one locked step, so no thread sees the new state with the old
    // request.
    auto task = locked([this, newState] {
        state_ = newState;
        return std::exchange(networkTask_, nullptr);
    });
    if (task)
        task->cancel();
}

} // namespace qz
