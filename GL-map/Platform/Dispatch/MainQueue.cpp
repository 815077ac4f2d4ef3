/*
 * Collects closures from any thread and runs them in order on the thread that calls drain(). One
 * mutex guards the queue, the bound thread and the handler, and it is released before a closure or
 * the handler is called, so both may queue more work.
 */
#include "Platform/Dispatch/MainQueue.h"

#include <future>
#include <sys/syscall.h>
#include <unistd.h>

namespace qz {

namespace {
bool isProcessInitialThread() {
    // On Linux the initial thread's id equals the process id.
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}
} // namespace

MainQueue &MainQueue::shared() {
    static MainQueue queue;
    return queue;
}

MainQueue::MainQueue() {}

void MainQueue::bindToCurrentThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    mainThread_ = std::this_thread::get_id();
}

bool MainQueue::isMainThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mainThread_ == std::thread::id())
        return isProcessInitialThread();
    return mainThread_ == std::this_thread::get_id();
}

void MainQueue::async(std::function<void()> work) {
    std::function<void()> wakeUp;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(work));
        // Copied under the lock, so another thread may replace the handler while this call uses
        // it.
        wakeUp = wakeUpHandler_;
    }
    workQueued_.notify_all();
    if (wakeUp)
        wakeUp();
}

void MainQueue::sync(const std::function<void()> &work) {
    // Queueing here would block the very thread that has to drain.
    if (isMainThread()) {
        work();
        return;
    }
    std::promise<void> done;
    std::future<void> ran = done.get_future();
    async([&work, &done] {
        work();
        done.set_value();
    });
    ran.wait();
}

std::size_t MainQueue::drain() {
    std::deque<std::function<void()>> pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Work queued by the items below lands in the emptied queue and waits for the next drain,
        // so an item that queues itself again cannot keep this one going.
        pending.swap(queue_);
    }
    for (auto &work : pending)
        work();
    return pending.size();
}

bool MainQueue::waitForWork(std::chrono::steady_clock::duration timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return workQueued_.wait_for(lock, timeout, [this] { return !queue_.empty(); });
}

void MainQueue::setWakeUpHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    wakeUpHandler_ = std::move(handler);
}

} // namespace qz
