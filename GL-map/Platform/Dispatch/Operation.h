#pragma once

#include <atomic>

namespace qz {

class OperationQueue;

// A unit of work for an OperationQueue. Subclasses override main(); long work checks
// isCancelled() now and then and returns early when it is set.
class Operation {
public:
    virtual ~Operation() = default;

    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

    // Runs main() unless the operation was cancelled before it began, then marks it finished.
    void start();
    virtual void main() {}

    // Only asks: a running operation stops when its main() looks; one not yet started never runs.
    void cancel() { cancelled_ = true; }

    bool isCancelled() const { return cancelled_; }
    bool isExecuting() const { return executing_; }
    bool isFinished() const { return finished_; }

protected:
    Operation() = default;

private:
    friend class OperationQueue;

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> enqueued_{false};
};

} // namespace qz
