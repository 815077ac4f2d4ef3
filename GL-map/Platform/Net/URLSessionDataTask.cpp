/*
 * Keeps a task's state under a mutex and settles, through finished_, whether a cancel or the
 * load's outcome ends it. resume() and cancel() change the state first and then, with the mutex
 * released, pass the task to its session, which they hold only weakly. Calling the completion
 * handler is a separate step, complete(), which leaves the recorded response and error alone.
 */
#include "Platform/Net/URLSessionDataTask.h"

#include "Platform/Net/URLSession.h"

namespace qz {

URLSessionDataTask::URLSessionDataTask(std::weak_ptr<URLSession> session, std::uint64_t taskIdentifier,
                                       URLRequest request, CompletionHandler completionHandler)
    : session_(std::move(session)), taskIdentifier_(taskIdentifier), originalRequest_(std::move(request)),
      completionHandler_(std::move(completionHandler)) {}

void URLSessionDataTask::resume() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Check and change share one lock, so of two concurrent resume() calls only one starts the
        // load.
        if (state_ != State::suspended || finished_)
            return;
        state_ = State::running;
    }
    if (auto session = session_.lock())
        session->start(shared_from_this());
}

void URLSessionDataTask::cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finished_)
            return;
        // From here on finish() returns false, so a response that arrives later cannot replace the
        // cancelled error.
        finished_ = true;
        state_ = State::canceling;
        error_ = URLError{URLError::Code::cancelled, "cancelled"};
    }
    auto session = session_.lock();
    if (session) {
        session->cancel(shared_from_this());
        return;
    }
    // Without a session there is no queue to complete on, and nobody left to tell.
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = State::completed;
}

URLSessionDataTask::State URLSessionDataTask::state() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

std::optional<HTTPURLResponse> URLSessionDataTask::response() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return response_;
}

std::optional<URLError> URLSessionDataTask::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

bool URLSessionDataTask::finish(const std::optional<HTTPURLResponse> &response,
                                const std::optional<URLError> &error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_)
        return false;
    finished_ = true;
    state_ = State::completed;
    response_ = response;
    error_ = error;
    return true;
}

void URLSessionDataTask::complete(std::optional<std::vector<std::uint8_t>> data,
                                  std::optional<HTTPURLResponse> response, std::optional<URLError> error) {
    CompletionHandler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = State::completed;
        // Taken out under the lock but called after its release, so the handler can call state()
        // or error() without deadlocking.
        handler = std::move(completionHandler_);
        completionHandler_ = nullptr;
    }
    if (handler)
        handler(std::move(data), std::move(response), std::move(error));
}

} // namespace qz
