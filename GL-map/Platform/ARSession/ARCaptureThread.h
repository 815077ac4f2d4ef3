#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qz {

// The thread a session source captures on: runs one capture step after another, each step saying how
// long to wait before the next; stop() wakes a waiting thread and joins it.
class ARCaptureThread {
public:
    using Step = std::function<std::chrono::steady_clock::duration()>;

    ARCaptureThread() = default;
    ~ARCaptureThread() { stop(); }
    ARCaptureThread(const ARCaptureThread &) = delete;
    ARCaptureThread &operator=(const ARCaptureThread &) = delete;

    // Stops a running thread first.
    void start(Step step);
    // Returns once the thread has ended; a step under way finishes first.
    void stop();

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

} // namespace qz
