/*
 * Runs data tasks: it merges each request with the session's settings, answers it from the cache
 * or the network, and hands the outcome to the delegate and the completion handler. start()
 * prepares the values and passes the work to the loader's thread, where the cache is read and a
 * load begun if needed. Cached, loaded and cancelled outcomes all go through deliver(), which runs
 * the callbacks on the delegate queue. Queued work holds the session weakly, so it does not keep
 * it alive, while mutex_ guards the task table and the invalidated flag.
 */
#include "Platform/Net/URLSession.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Net/HTTPCacheControl.h"
#include "Platform/Net/URLCache.h"
#include "Platform/Net/URLSessionDelegate.h"
#include "Platform/Net/URLSessionLoader.h"
#include "Platform/Net/URLSessionTaskMetrics.h"
#include "Support/Log.h"

namespace qz {

namespace {

using CachePolicy = URLRequest::CachePolicy;
using FetchType = URLSessionTaskTransactionMetrics::ResourceFetchType;

bool isStorable(const URLRequest &request, const URLSessionLoader::Result &result) {
    // A failed load or one without a response is refused, as is any method but GET. Of the 2xx
    // statuses 206 is left out because its body is just a part of the resource: 200 and 204 pass,
    // 206 and 304 do not.
    if (request.httpMethod != "GET" || result.error || !result.response)
        return false;
    int status = result.response->statusCode();
    if (status < 200 || status > 299 || status == 206)
        return false;
    // A no-store on either side, request or response, is enough to keep the response out of the
    // cache.
    return !HTTPCacheControl(result.response->value("Cache-Control")).noStore &&
           !HTTPCacheControl(request.value("Cache-Control")).noStore;
}

URLSessionTaskTransactionMetrics
transaction(const URLRequest &request, const std::optional<HTTPURLResponse> &response, FetchType fetchType,
            std::optional<std::chrono::system_clock::time_point> fetchStartDate,
            std::chrono::system_clock::time_point responseEndDate) {
    URLSessionTaskTransactionMetrics metrics(request);
    metrics.response = response;
    metrics.resourceFetchType = fetchType;
    metrics.fetchStartDate = fetchStartDate;
    metrics.responseEndDate = responseEndDate;
    return metrics;
}

// A request may ask for less time than its session allows, never for more.
double shorterTimeout(double a, double b) {
    // Zero or less means no limit, so the other value decides: 0 and 60 give 60, 30 and 60 give
    // 30, and 0 with 0 stays unlimited.
    if (a <= 0)
        return b;
    if (b <= 0)
        return a;
    return std::min(a, b);
}

} // namespace

std::shared_ptr<URLSession> URLSession::make(URLSessionConfiguration configuration,
                                             std::shared_ptr<URLSessionDelegate> delegate,
                                             std::shared_ptr<DispatchQueue> delegateQueue) {
    // The session has to be owned by a shared_ptr, because weak_from_this() is what tasks and
    // queued work use to find it again.
    return std::shared_ptr<URLSession>(
        new URLSession(std::move(configuration), delegate, std::move(delegateQueue)));
}

// The delegate is held weakly, so the caller must keep it alive to get its callbacks. Without a
// queue the session makes its own.
URLSession::URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
                       std::shared_ptr<DispatchQueue> delegateQueue)
    : configuration_(std::move(configuration)), delegate_(delegate),
      delegateQueue_(delegateQueue ? std::move(delegateQueue)
                                   : std::make_shared<DispatchQueue>("URLSession delegate queue")),
      loader_(std::make_unique<URLSessionLoader>(configuration_.httpMaximumConnectionsPerHost)) {}

// Stopping the loader drops every load in flight; completions already queued find the session
// gone and do nothing.
URLSession::~URLSession() {
    loader_.reset();
}

std::shared_ptr<URLSessionDataTask>
URLSession::dataTask(const URL &url, URLSessionDataTask::CompletionHandler completionHandler) {
    return dataTask(URLRequest(url), std::move(completionHandler));
}

std::shared_ptr<URLSessionDataTask>
URLSession::dataTask(URLRequest request, URLSessionDataTask::CompletionHandler completionHandler) {
    // One lock covers the invalidated test, the identifier and the table entry, so
    // invalidateAndCancel() sees a task either registered or refused.
    std::lock_guard<std::mutex> lock(mutex_);
    if (invalidated_)
        qzFatalError("Task created in a session that has been invalidated");
    std::shared_ptr<URLSessionDataTask> task(new URLSessionDataTask(
        weak_from_this(), nextTaskIdentifier_++, std::move(request), std::move(completionHandler)));
    // The table holds weak pointers. A task dropped before anything was delivered does not reach
    // forget(), so its dead entry is swept out here.
    std::erase_if(tasks_, [](const auto &entry) { return entry.second.expired(); });
    tasks_.emplace(task->taskIdentifier(), task);
    return task;
}

void URLSession::invalidateAndCancel() {
    // Strong pointers are gathered under the lock and the tasks cancelled after it is released, so
    // that a call back into the session that takes mutex_ cannot deadlock.
    std::vector<std::shared_ptr<URLSessionDataTask>> unfinished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        invalidated_ = true;
        for (const auto &[identifier, task] : tasks_) {
            if (auto alive = task.lock())
                unfinished.push_back(std::move(alive));
        }
    }
    for (const auto &task : unfinished)
        task->cancel();
}

void URLSession::start(const std::shared_ptr<URLSessionDataTask> &task) {
    // Works on a copy, so the session's headers do not show up in the task's original request. A
    // header the request already has wins over the session's.
    URLRequest request = task->originalRequest();
    for (const auto &[name, value] : configuration_.httpAdditionalHeaders) {
        if (!request.value(name))
            request.setValue(value, name);
    }
    CachePolicy policy = request.cachePolicy == CachePolicy::useProtocolCachePolicy
                             ? configuration_.requestCachePolicy
                             : request.cachePolicy;
    double idleTimeout = shorterTimeout(request.timeoutInterval, configuration_.timeoutIntervalForRequest);
    // The largest time point stands for no limit. Otherwise the limit counts from this call, so
    // waiting for the loader's thread uses it up too, and the steady clock ignores changes to the
    // system time.
    auto deadline = std::chrono::steady_clock::time_point::max();
    if (configuration_.timeoutIntervalForResource > 0)
        deadline = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(configuration_.timeoutIntervalForResource));
    URLSessionTaskMetrics metrics;
    metrics.taskStartDate = std::chrono::system_clock::now();

    // The cache is read on the loader's thread, so that resume() never waits for the disk.
    loader_->perform([session = weak_from_this(), queue = delegateQueue_, cache = configuration_.urlCache,
                      task, request, policy, idleTimeout, deadline, metrics](URLSessionLoader &loader) {
        // The task may have been cancelled between start() and this moment on the loader's thread.
        if (task->state() != URLSessionDataTask::State::running)
            return;
        // Stays true for a policy that ignores cached data: reading is skipped below, but the new
        // response can still be stored.
        bool usesCache = cache && request.httpMethod == "GET";
        if (usesCache && policy != CachePolicy::reloadIgnoringLocalCacheData) {
            auto cached = cache->cachedResponse(request);
            if (cached && (policy == CachePolicy::returnCacheDataElseLoad || cached->isFresh())) {
                // A false result means this path must not deliver, which keeps a task that has
                // already ended from getting a second outcome.
                if (!task->finish(cached->response, std::nullopt))
                    return;
                auto now = std::chrono::system_clock::now();
                URLSessionTaskMetrics answered = metrics;
                answered.transactionMetrics.push_back(
                    transaction(request, cached->response, FetchType::localCache, now, now));
                deliver(session, queue, task, std::move(answered), std::move(cached->data));
                return;
            }
        }
        // The identifier is written on the loader's thread, and cancel() reads it there as well,
        // so it needs no lock.
        task->loadIdentifier_ = loader.load(
            request, idleTimeout, deadline,
            [session, queue, cache, task, request, usesCache,
             metrics](URLSessionLoader::Result result) mutable {
                // Storing comes before finish(), so a response that arrives for a task already
                // ended is still kept. It must also come before the body is moved out below.
                if (usesCache && isStorable(request, result))
                    cache->storeCachedResponse(CachedURLResponse(*result.response, result.body,
                                                                 CachedURLResponse::StoragePolicy::allowed,
                                                                 result.responseEndDate),
                                               request);
                if (!task->finish(result.response, result.error))
                    return;
                metrics.redirectCount = result.redirectCount;
                // A load that failed before reaching the network adds no transaction to the
                // metrics.
                if (result.reachedNetwork) {
                    auto loaded = transaction(request, result.response, FetchType::networkLoad,
                                              result.fetchStartDate, result.responseEndDate);
                    loaded.networkProtocolName = result.networkProtocolName;
                    loaded.isReusedConnection = result.isReusedConnection;
                    metrics.transactionMetrics.push_back(std::move(loaded));
                }
                // An error leaves this without a value, whereas a successful empty body gives an
                // empty vector, so the handler can tell them apart.
                std::optional<std::vector<std::uint8_t>> data;
                if (!result.error)
                    data = std::move(result.body);
                deliver(session, queue, task, std::move(metrics), std::move(data));
            });
    });
}

void URLSession::cancel(const std::shared_ptr<URLSessionDataTask> &task) {
    URLSessionTaskMetrics metrics;
    metrics.taskStartDate = std::chrono::system_clock::now();
    // The outcome is queued at once, without waiting for the loader to stop the transfer.
    deliver(weak_from_this(), delegateQueue_, task, std::move(metrics), std::nullopt);
    loader_->perform([task](URLSessionLoader &loader) {
        // A zero identifier means no load was begun, as when the answer came from the cache.
        if (task->loadIdentifier_)
            loader.cancel(task->loadIdentifier_);
    });
}

void URLSession::forget(std::uint64_t taskIdentifier) {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.erase(taskIdentifier);
}

void URLSession::deliver(std::weak_ptr<URLSession> session, const std::shared_ptr<DispatchQueue> &queue,
                         std::shared_ptr<URLSessionDataTask> task, URLSessionTaskMetrics metrics,
                         std::optional<std::vector<std::uint8_t>> data) {
    // Taken before queueing, so time spent waiting on the delegate queue is not counted.
    metrics.taskEndDate = std::chrono::system_clock::now();
    queue->async([session = std::move(session), task = std::move(task), metrics = std::move(metrics),
                  data = std::move(data)]() mutable {
        // Held for the length of the callbacks: a session destroyed meanwhile is destroyed after them.
        auto alive = session.lock();
        if (!alive)
            return;
        // The task leaves the table before the callbacks run, and the delegate gets its metrics
        // before the completion handler is called.
        alive->forget(task->taskIdentifier());
        if (auto delegate = alive->delegate_.lock())
            delegate->urlSession(*alive, *task, metrics);
        task->complete(std::move(data), task->response(), task->error());
    });
}

} // namespace qz
