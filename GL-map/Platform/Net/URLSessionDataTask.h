#pragma once

#include "Platform/Net/HTTPURLResponse.h"
#include "Platform/Net/URLError.h"
#include "Platform/Net/URLRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qz {

class URLSession;

// One load of a session. Made suspended; resume() starts it. Its completion handler runs exactly
// once, on the session's delegate queue: with the body and the response, or with an error and
// neither. A task cancelled before it completed always completes with URLError::Code::cancelled.
class URLSessionDataTask : public std::enable_shared_from_this<URLSessionDataTask> {
public:
    enum class State { running, suspended, canceling, completed };
    using CompletionHandler =
        std::function<void(std::optional<std::vector<std::uint8_t>> data,
                           std::optional<HTTPURLResponse> response, std::optional<URLError> error)>;

    URLSessionDataTask(const URLSessionDataTask &) = delete;
    URLSessionDataTask &operator=(const URLSessionDataTask &) = delete;

    // Starts a suspended task; does nothing otherwise.
    void resume();
    // Does nothing once the task has completed (or its completion is already on its way).
    void cancel();

    State state() const;
    // Unique within the session.
    std::uint64_t taskIdentifier() const { return taskIdentifier_; }
    const URLRequest &originalRequest() const { return originalRequest_; }
    std::optional<HTTPURLResponse> response() const;
    std::optional<URLError> error() const;

private:
    friend class URLSession;

    URLSessionDataTask(std::weak_ptr<URLSession> session, std::uint64_t taskIdentifier, URLRequest request,
                       CompletionHandler completionHandler);

    // The load's outcome and a cancel race to finish the task: only the first one wins.
    bool finish(const std::optional<HTTPURLResponse> &response, const std::optional<URLError> &error);
    // On the delegate queue: calls the completion handler and lets it go.
    void complete(std::optional<std::vector<std::uint8_t>> data, std::optional<HTTPURLResponse> response,
                  std::optional<URLError> error);

    const std::weak_ptr<URLSession> session_;
    const std::uint64_t taskIdentifier_;
    const URLRequest originalRequest_;
    mutable std::mutex mutex_;
    State state_ = State::suspended;
    bool finished_ = false;
    std::optional<HTTPURLResponse> response_;
    std::optional<URLError> error_;
    CompletionHandler completionHandler_;
    // The session's loader's name for the running load; touched only on the loader's thread.
    std::uint64_t loadIdentifier_ = 0;
};

} // namespace qz
