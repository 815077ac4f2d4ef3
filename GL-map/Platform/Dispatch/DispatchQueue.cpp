#include "Platform/Dispatch/DispatchQueue.h"

#include "Support/Log.h"

#include <future>
#include <pthread.h>

namespace qz {

DispatchQueue::DispatchQueue(std::string label)
    : label_(std::move(label)), state_(std::make_shared<State>()) {
    thread_ = std::thread(run, state_);
    // Thread names are limited to 15 characters; a cut label still helps in a debugger.
    pthread_setname_np(thread_.native_handle(), label_.substr(0, 15).c_str());
}

DispatchQueue::~DispatchQueue() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
    }
    state_->workQueued.notify_all();
    // A block that drops the last owner of its own queue cannot wait for itself; the thread then
    // finishes the queued work on its own.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void DispatchQueue::async(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->queue.push_back(std::move(work));
    }
    state_->workQueued.notify_one();
}

void DispatchQueue::sync(const std::function<void()> &work) {
    if (isCurrent())
        qzFatalError("DispatchQueue.sync called on its own queue: " + label_);
    std::promise<void> done;
    std::future<void> ran = done.get_future();
    async([&work, &done] {
        work();
        done.set_value();
    });
    ran.wait();
}

bool DispatchQueue::isCurrent() const {
    return thread_.get_id() == std::this_thread::get_id();
}

void DispatchQueue::run(const std::shared_ptr<State> &state) {
    std::unique_lock<std::mutex> lock(state->mutex);
    while (true) {
        state->workQueued.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
        if (state->queue.empty())
            return;
        std::function<void()> work = std::move(state->queue.front());
        state->queue.pop_front();
        lock.unlock();
        work();
        // The block's captures die here, outside the lock: they may own this very queue.
        work = nullptr;
        lock.lock();
    }
}

} // namespace qz
