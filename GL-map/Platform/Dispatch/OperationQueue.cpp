/*
 * Hands operations from a waiting list to worker threads, which move each one to the running list,
 * start it without the lock and then drop it. One mutex guards both lists, the limit and the idle
 * count. One condition variable serves workers looking for work and callers waiting for the end,
 * which is why changes are told with notify_all.
 */
#include "Platform/Dispatch/OperationQueue.h"

#include "Platform/Dispatch/BlockOperation.h"
#include "Support/Log.h"

#include <algorithm>

namespace qz {

OperationQueue::OperationQueue(std::string name) : name_(std::move(name)) {}

OperationQueue::~OperationQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (auto &operation : waiting_)
            operation->cancel();
        for (auto &operation : running_)
            operation->cancel();
    }
    changed_.notify_all();
    // Joined without the mutex, since the workers need it to take the cancelled operations through
    // and leave.
    for (auto &worker : workers_)
        worker.join();
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return maxConcurrentOperationCount_;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        maxConcurrentOperationCount_ = count;
        // Starts one thread at most; the others follow from work(). With one worker busy, three
        // operations waiting and the limit raised from 1 to 4, the new worker takes one and starts
        // the next, until four run.
        startWorkerIfNeeded();
    }
    changed_.notify_all();
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    // Tests and marks in one atomic step, so two threads adding the same operation cannot both
    // pass.
    if (!operation || operation->enqueued_.exchange(true))
        qzFatalError("OperationQueue.addOperation: the operation is missing or was already added to a queue");
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(std::move(operation));
        startWorkerIfNeeded();
    }
    changed_.notify_all();
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void()> block) {
    auto operation = std::make_shared<BlockOperation>(std::move(block));
    addOperation(operation);
    return operation;
}

std::shared_ptr<Operation>
OperationQueue::addOperation(std::function<void(const Operation &operation)> block) {
    auto operation = std::make_shared<BlockOperation>(std::move(block));
    addOperation(operation);
    return operation;
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.size() + running_.size();
}

// Cancelled operations stay in their lists, and in operationCount(), until a worker has taken them
// through.
void OperationQueue::cancelAllOperations() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto &operation : waiting_)
        operation->cancel();
    for (auto &operation : running_)
        operation->cancel();
}

// Must not be called from an operation of this queue: that one stays in the running list until it
// returns, so the wait would not end.
void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && running_.empty(); });
}

bool OperationQueue::waitUntilAllOperationsAreFinished(std::chrono::steady_clock::duration timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return waiting_.empty() && running_.empty(); });
}

int OperationQueue::concurrencyLimit() const {
    if (maxConcurrentOperationCount_ > 0)
        return maxConcurrentOperationCount_;
    // The core count may be reported as 0 when unknown, which gives 2 here; 8 cores give 8. A
    // limit of zero or below leads here too.
    return std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
}

// Called with the mutex held. Threads are made on demand and kept until the queue goes.
void OperationQueue::startWorkerIfNeeded() {
    if (stopping_ || waiting_.empty() || idleWorkers_ > 0 ||
        workers_.size() >= static_cast<std::size_t>(concurrencyLimit()))
        return;
    workers_.emplace_back([this] { work(); });
}

void OperationQueue::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        ++idleWorkers_;
        // Stopping overrides the limit, so what is left gets emptied out even if the limit is
        // reached.
        changed_.wait(lock, [this] {
            return stopping_ ||
                   (!waiting_.empty() && running_.size() < static_cast<std::size_t>(concurrencyLimit()));
        });
        --idleWorkers_;
        // Cancelled operations still pass through start(), so that they finish; when stopping
        // everything left is cancelled.
        if (waiting_.empty() && stopping_)
            return;
        if (waiting_.empty())
            continue;
        std::shared_ptr<Operation> operation = std::move(waiting_.front());
        waiting_.pop_front();
        // Done under the same lock as the removal above, so a waiting caller cannot see both lists
        // empty while an operation passes between them.
        running_.push_back(operation);
        startWorkerIfNeeded();
        lock.unlock();
        operation->start();
        lock.lock();
        // Searched for by pointer, because other workers may have shifted the list meanwhile.
        running_.erase(std::find(running_.begin(), running_.end(), operation));
        lock.unlock();
        // Released outside the lock: the operation's captures may be large or own other things.
        operation.reset();
        // Wakes callers waiting for the end as well as workers held back by the limit.
        changed_.notify_all();
        lock.lock();
    }
}

} // namespace qz
