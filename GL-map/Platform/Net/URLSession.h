#pragma once

#include "Platform/Net/URLSessionConfiguration.h"
#include "Platform/Net/URLSessionDataTask.h"

#include <map>
#include <memory>
#include <mutex>

namespace qz {

class DispatchQueue;
class URLSessionDelegate;
class URLSessionLoader;
struct URLSessionTaskMetrics;

// Loads URLs over HTTP(S) on a thread of its own, answering from the configuration's URL cache
// where the cache policy allows, and storing successful GET responses in it.
//
// Every task finishes on the delegate queue (a serial queue of its own unless one is given):
// first the delegate hears the task's metrics, then the task's completion handler runs.
// Once the session is destroyed no further callback starts; one already running finishes.
class URLSession : public std::enable_shared_from_this<URLSession> {
public:
    // The delegate is held weakly: the object that owns a session is usually its delegate.
    static std::shared_ptr<URLSession> make(URLSessionConfiguration configuration,
                                            std::shared_ptr<URLSessionDelegate> delegate = nullptr,
                                            std::shared_ptr<DispatchQueue> delegateQueue = nullptr);
    ~URLSession();

    URLSession(const URLSession &) = delete;
    URLSession &operator=(const URLSession &) = delete;

    // Tasks are made suspended: call resume() to start them. Making a task on a session that was
    // invalidated is a programming error.
    std::shared_ptr<URLSessionDataTask> dataTask(const URL &url,
                                                 URLSessionDataTask::CompletionHandler completionHandler);
    std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request,
                                                 URLSessionDataTask::CompletionHandler completionHandler);

    // Cancels every unfinished task (each completes with the cancelled error) and accepts no
    // new ones.
    void invalidateAndCancel();

    const URLSessionConfiguration &configuration() const { return configuration_; }
    std::shared_ptr<URLSessionDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<DispatchQueue> &delegateQueue() const { return delegateQueue_; }

private:
    friend class URLSessionDataTask;

    URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
               std::shared_ptr<DispatchQueue> delegateQueue);

    void start(const std::shared_ptr<URLSessionDataTask> &task);
    void cancel(const std::shared_ptr<URLSessionDataTask> &task);
    void forget(std::uint64_t taskIdentifier);
    static void deliver(std::weak_ptr<URLSession> session, const std::shared_ptr<DispatchQueue> &queue,
                        std::shared_ptr<URLSessionDataTask> task, URLSessionTaskMetrics metrics,
                        std::optional<std::vector<std::uint8_t>> data);

    const URLSessionConfiguration configuration_;
    const std::weak_ptr<URLSessionDelegate> delegate_;
    const std::shared_ptr<DispatchQueue> delegateQueue_;
    std::unique_ptr<URLSessionLoader> loader_;

    std::mutex mutex_;
    std::uint64_t nextTaskIdentifier_ = 1;
    bool invalidated_ = false;
    // Unfinished tasks, for invalidateAndCancel(); running ones are kept alive by their load.
    std::map<std::uint64_t, std::weak_ptr<URLSessionDataTask>> tasks_;
};

} // namespace qz
