/*
 * Runs the step on its own thread without holding the mutex, then sleeps on the condition variable
 * until the next step is due or stop() sets the flag.
 */
#include "Platform/ARSession/ARCaptureThread.h"

namespace qz {

void ARCaptureThread::start(Step step) {
    stop();
    stopping_ = false;
    thread_ = std::thread([this, step = std::move(step)] {
        while (true) {
            const auto due = std::chrono::steady_clock::now() + step();
            std::unique_lock lock(mutex_);
            if (wake_.wait_until(lock, due, [this] { return stopping_; })) {
                return;
            }
        }
    });
}

void ARCaptureThread::stop() {
    {
        // Setting the flag under the mutex keeps the wake-up from slipping between the waiting
        // thread's check and its sleep.
        std::scoped_lock lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace qz
