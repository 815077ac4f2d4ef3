#pragma once

#include "PThreadMutex.h"

#include <memory>

namespace qz {

class URLSessionDataTask;

enum class MapTileImageryState { notLoaded, loading, loaded };

// The loading state of one kind of imagery of a tile. Every access takes the owning tile's mutex;
// once the tile is gone its state reads as not loaded and writes are skipped.
class MapTileImagery {
public:
    explicit MapTileImagery(std::weak_ptr<PThreadMutex> mutex) : mutex_(std::move(mutex)) {}

    MapTileImageryState state() const;
    void setState(MapTileImageryState state);
    // Moves notLoaded to loading in one step; false (and no change) from any other state.
    bool beginLoading();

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
};

} // namespace qz
