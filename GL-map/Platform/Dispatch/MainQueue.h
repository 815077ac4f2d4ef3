#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qz {

// Work for the main thread, where every frame update, draw, gesture and delegate call runs.
// The host drains it: the Qt event loop through the wake-up handler, or the headless run loop.
class MainQueue {
public:
    static MainQueue &shared();

    // The process's initial thread is the main thread unless a host binds another one.
    void bindToCurrentThread();
    bool isMainThread() const;

    void async(std::function<void()> work);
    // Runs the work on the main thread and returns when it has run: inline on the main thread,
    // otherwise queued and waited for.
    void sync(const std::function<void()> &work);

    // Runs everything queued so far; returns how many items ran. Main thread only.
    std::size_t drain();
    // Blocks until work is queued or the timeout passes; true when work is waiting.
    bool waitForWork(std::chrono::steady_clock::duration timeout);

    // Called (from any thread) after work was queued, so a host loop can schedule a drain.
    void setWakeUpHandler(std::function<void()> handler);

private:
    MainQueue();

    mutable std::mutex mutex_;
    std::condition_variable workQueued_;
    std::deque<std::function<void()>> queue_;
    std::thread::id mainThread_;
    std::function<void()> wakeUpHandler_;
};

} // namespace qz
