#pragma once

#include "Platform/Dispatch/Operation.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qz {

// Runs operations on a pool of its own threads, at most maxConcurrentOperationCount at a time, in
// the order they were added. Destroying the queue cancels what has not started and waits for what
// is running.
class OperationQueue {
public:
    // Lets the queue choose: one operation per processor core, at least two.
    static constexpr int DEFAULT_MAX_CONCURRENT_OPERATION_COUNT = -1;

    explicit OperationQueue(std::string name = {});
    ~OperationQueue();

    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;

    const std::string &name() const { return name_; }

    int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int count);

    // An operation can be added to one queue, once: anything else is a programming error.
    void addOperation(std::shared_ptr<Operation> operation);
    std::shared_ptr<Operation> addOperation(std::function<void()> block);
    std::shared_ptr<Operation> addOperation(std::function<void(const Operation &operation)> block);

    // Operations waiting or running.
    std::size_t operationCount() const;

    void cancelAllOperations();
    void waitUntilAllOperationsAreFinished();
    // As above but gives up after the timeout; true when everything finished.
    bool waitUntilAllOperationsAreFinished(std::chrono::steady_clock::duration timeout);

private:
    int concurrencyLimit() const;
    void startWorkerIfNeeded();
    void work();

    std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Operation>> waiting_;
    std::vector<std::shared_ptr<Operation>> running_;
    std::vector<std::thread> workers_;
    std::size_t idleWorkers_ = 0;
    int maxConcurrentOperationCount_ = DEFAULT_MAX_CONCURRENT_OPERATION_COUNT;
    bool stopping_ = false;
};

} // namespace qz
