#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qz {

// A serial queue: blocks run one at a time, in the order they were queued, on the queue's own
// thread. Destroying the queue runs what is already queued, then ends the thread.
class DispatchQueue {
public:
    explicit DispatchQueue(std::string label);
    ~DispatchQueue();

    DispatchQueue(const DispatchQueue &) = delete;
    DispatchQueue &operator=(const DispatchQueue &) = delete;

    const std::string &label() const { return label_; }

    void async(std::function<void()> work);
    // Runs the work on the queue and returns when it has run. Calling it from the queue's own
    // thread would wait forever: a programming error.
    void sync(const std::function<void()> &work);

    // True on the queue's thread, i.e. inside a block of this queue.
    bool isCurrent() const;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable workQueued;
        std::deque<std::function<void()>> queue;
        bool stopping = false;
    };

    static void run(const std::shared_ptr<State> &state);

    std::string label_;
    // Shared with the thread, which may outlive this object when the queue is destroyed by one of
    // its own blocks.
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace qz
