/*
 * Runs real URL sessions against a small HTTP server on the loopback interface. Each test gives
 * the server a handler that picks status, headers, body and delays, makes a session, creates
 * suspended tasks and starts them with resume(). Completions arrive on other threads and are
 * gathered by a Completions object, so a test waits for the expected number before it reads the
 * outcomes. Where caching or callback order matters, a recording delegate counts network loads and
 * cache hits from the task metrics.
 */
#include "Platform/Net/URLSession.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Net/LoopbackHTTPServer.h"
#include "Platform/Net/NetTestSupport.h"
#include "Platform/Net/URLCache.h"
#include "Platform/Net/URLSessionDelegate.h"
#include "Platform/Net/URLSessionTaskMetrics.h"

#include <future>
#include <gtest/gtest.h>
#include <set>

namespace qz {
namespace {

using namespace std::chrono_literals;
using test::Completions;
using test::LoopbackHTTPServer;
using CachePolicy = URLRequest::CachePolicy;
using FetchType = URLSessionTaskTransactionMetrics::ResourceFetchType;

// For URLs known to be well formed: value() throws on a string that does not parse, which fails
// the test at once.
URL url(const std::string &text) {
    return URL::fromString(text).value();
}

// Waits, boundedly, for the server to have seen a number of requests.
bool waitForRequests(const LoopbackHTTPServer &server, int count) {
    // At most 500 naps of 10 ms, about five seconds. The count is read again afterwards, so a
    // request that arrives during the last nap still counts.
    for (int i = 0; i < 500 && server.requestCount() < count; ++i)
        std::this_thread::sleep_for(10ms);
    return server.requestCount() >= count;
}

// Counts transactions the way the tile cache does, and notes the order of the callbacks.
class RecordingDelegate : public URLSessionDelegate {
public:
    // The queue is optional. Without one, events are noted without saying where the callback ran.
    explicit RecordingDelegate(std::shared_ptr<DispatchQueue> queue = nullptr) : queue_(std::move(queue)) {}

    void urlSession(URLSession &, URLSessionDataTask &, const URLSessionTaskMetrics &metrics) override {
        // The callback may run on another thread than the test that reads the counters.
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto &transaction : metrics.transactionMetrics) {
            // A transaction of another fetch type changes neither counter.
            if (transaction.resourceFetchType == FetchType::networkLoad)
                ++nonCacheHits;
            else if (transaction.resourceFetchType == FetchType::localCache)
                ++cacheHits;
        }
        events.push_back(queue_ && queue_->isCurrent() ? "metrics on queue" : "metrics");
    }

    // Public because the tests take it too, to read the fields below and to add their own events
    // to the list.
    std::mutex mutex;
    int cacheHits = 0;
    int nonCacheHits = 0;
    std::vector<std::string> events;

private:
    std::shared_ptr<DispatchQueue> queue_;
};

TEST(URLSessionTest, PassesStatusBodyAndHeadersThrough) {
    // The last branch answers the remaining targets, here /ok, and sends the same header twice
    // with different spelling to see how the two are merged.
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request &request) {
        LoopbackHTTPServer::Response response;
        if (request.target == "/created")
            response = {201, {}, "made"};
        else if (request.target == "/accepted")
            response = {202, {}, ""};
        else if (request.target == "/missing")
            response = {404, {}, "not here"};
        else
            response = {200, {{"X-QZ-S-Time", "100"}, {"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}}, "hello"};
        return response;
    });
    auto session = URLSession::make(URLSessionConfiguration());

    struct Case {
        const char *target;
        int status;
        const char *body;
    };
    // A 404 is listed like the others: an HTTP error status is still a response with a body, not a
    // URLError.
    const Case cases[] = {{"/ok", 200, "hello"},
                          {"/created", 201, "made"},
                          {"/accepted", 202, ""},
                          {"/missing", 404, "not here"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        Completions completions;
        auto task = session->dataTask(url(server.url(c.target)), completions.handler());
        // A new task does nothing until it is resumed.
        EXPECT_EQ(task->state(), URLSessionDataTask::State::suspended);
        task->resume();
        ASSERT_TRUE(completions.waitFor(1));
        auto outcome = completions.outcomes().at(0);
        EXPECT_FALSE(outcome.error);
        // Even the empty body of /accepted arrives as present but empty data.
        ASSERT_TRUE(outcome.data && outcome.response);
        EXPECT_EQ(outcome.response->statusCode(), c.status);
        EXPECT_EQ(outcome.body(), c.body);
        // The state is already final by the time the completion handler has run.
        EXPECT_EQ(task->state(), URLSessionDataTask::State::completed);
        EXPECT_EQ(task->response()->statusCode(), c.status);
    }

    Completions completions;
    // The test keeps no reference to the task, and the load must still run to its completion.
    session->dataTask(url(server.url("/ok")), completions.handler())->resume();
    ASSERT_TRUE(completions.waitFor(1));
    auto outcome = completions.outcomes().at(0);
    ASSERT_TRUE(outcome.response);
    const HTTPURLResponse &response = *outcome.response;
    EXPECT_EQ(response.value("x-qz-s-time"), "100");
    EXPECT_EQ(response.value("X-Qz-S-Time"), "100");
    // Fields whose names differ only in case are one header, joined in the order received.
    EXPECT_EQ(response.value("set-cookie"), "a=1, b=2");
    // A header that was not sent gives no value, which differs from an empty one.
    EXPECT_EQ(response.value("x-qz-disabled"), std::nullopt);
    EXPECT_EQ(response.url().absoluteString(), server.url("/ok"));
}

TEST(URLSessionTest, DelegateHearsTheMetricsBeforeTheCompletionOnTheDelegateQueue) {
    LoopbackHTTPServer server([](const auto &) { return LoopbackHTTPServer::Response{200, {}, "x"}; });
    auto queue = std::make_shared<DispatchQueue>("test delegate queue");
    auto delegate = std::make_shared<RecordingDelegate>(queue);
    // The session gets the delegate and the queue on which both it and the completion handler are
    // to be called.
    auto session = URLSession::make(URLSessionConfiguration(), delegate, queue);
    std::promise<void> completed;
    // The handler writes to the delegate's event list, so the two callbacks leave one common order
    // to check.
    auto task = session->dataTask(url(server.url("/")), [&](auto, auto, auto) {
        std::lock_guard<std::mutex> lock(delegate->mutex);
        delegate->events.push_back(queue->isCurrent() ? "completion on queue" : "completion");
        // Signalled with the lock held. The test takes the same lock before reading the events, so
        // it cannot go on to destroy the promise while this handler is still running.
        completed.set_value();
    });
    task->resume();
    ASSERT_EQ(completed.get_future().wait_for(10s), std::future_status::ready);
    std::lock_guard<std::mutex> lock(delegate->mutex);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"metrics on queue", "completion on queue"}));
    // One plain load is one transaction, and without a cache hit it counts as a network load.
    EXPECT_EQ(delegate->nonCacheHits, 1);
}

TEST(URLSessionTest, CancelledTaskCompletesOnceWithTheCancelledError) {
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request &request) {
        LoopbackHTTPServer::Response response{200, {}, std::string(1000, 'x')};
        // The pause is long enough to cancel in the middle of the body, and shorter than the 800
        // ms during which the test looks for a second completion.
        if (request.target == "/slow")
            response.delayMidBody = 600ms;
        return response;
    });
    auto session = URLSession::make(URLSessionConfiguration());

    enum class CancelWhen { beforeResume, rightAfterResume, duringTheBody };
    struct Case {
        const char *name;
        CancelWhen when;
    };
    const Case cases[] = {{"before resume", CancelWhen::beforeResume},
                          {"right after resume", CancelWhen::rightAfterResume},
                          {"during the body", CancelWhen::duringTheBody}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Completions completions;
        // The server counts over all the cases, so each one measures from its own starting point.
        int requestsBefore = server.requestCount();
        auto task = session->dataTask(url(server.url("/slow")), completions.handler());
        // In the first case the task is cancelled without having been started, and it must still
        // complete with the error.
        if (c.when != CancelWhen::beforeResume)
            task->resume();
        if (c.when == CancelWhen::duringTheBody) {
            // Seeing the request only shows that the load has begun. The further 100 ms place the
            // cancellation inside the 600 ms pause in the body.
            ASSERT_TRUE(waitForRequests(server, requestsBefore + 1));
            std::this_thread::sleep_for(100ms);
        }
        task->cancel();
        // The second call must not produce a second completion.
        task->cancel();
        ASSERT_TRUE(completions.waitFor(1));
        // Past the moment the server would have finished: still the one completion.
        EXPECT_FALSE(completions.waitFor(2, 800ms));
        auto outcome = completions.outcomes().at(0);
        // failedWith also requires that there is no data and no response, so the part of the body
        // already received is not handed over.
        EXPECT_TRUE(outcome.failedWith(URLError::Code::cancelled));
        EXPECT_EQ(task->state(), URLSessionDataTask::State::completed);
        EXPECT_EQ(task->error()->code, URLError::Code::cancelled);
        // A completed task cannot be started again.
        task->resume();
        EXPECT_EQ(task->state(), URLSessionDataTask::State::completed);
    }
}

TEST(URLSessionTest, TimesOutWhenNoDataArrivesOrTheWholeLoadTakesTooLong) {
    LoopbackHTTPServer server([](const LoopbackHTTPServer::Request &request) {
        LoopbackHTTPServer::Response response{200, {}, std::string(100, 'x')};
        // /stall holds back the whole response, while other targets send the beginning of the body
        // and then stop. Both delays are longer than the test is ready to wait.
        if (request.target == "/stall")
            response.delayBeforeResponse = 5s;
        else
            response.delayMidBody = 5s;
        return response;
    });
    struct Case {
        const char *name;
        const char *target;
        // Three limits act together: the session's and the request's on time without data, and the
        // session's on the load as a whole.
        double timeoutIntervalForRequest;
        double requestTimeoutInterval;
        double timeoutIntervalForResource;
    };
    // Each row makes one limit short and leaves the others far out of reach. Rows one and three
    // swap 0.3 and 60 between session and request and both time out, so the shorter of the two
    // applies. In the last row 60 s of silence would be allowed, and only the 0.5 s for the whole
    // load can end it.
    const Case cases[] = {
        {"server sends nothing", "/stall", 0.3, 60, 30},
        {"server stops mid body", "/trickle", 0.3, 60, 30},
        {"the request's own shorter timeout", "/stall", 60, 0.3, 30},
        {"the whole load takes too long", "/trickle", 60, 60, 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        URLSessionConfiguration configuration;
        configuration.timeoutIntervalForRequest = c.timeoutIntervalForRequest;
        configuration.timeoutIntervalForResource = c.timeoutIntervalForResource;
        auto session = URLSession::make(configuration);
        Completions completions;
        auto started = std::chrono::steady_clock::now();
        session
            ->dataTask(URLRequest(url(server.url(c.target)), CachePolicy::useProtocolCachePolicy,
                                  c.requestTimeoutInterval),
                       completions.handler())
            ->resume();
        // The server pauses for 5 s, so a completion within 4 s cannot come from the response
        // having finished.
        ASSERT_TRUE(completions.waitFor(1, 4s));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
        // The mid-body cases have received something by then, yet the outcome must hold the error
        // alone.
        EXPECT_TRUE(completions.outcomes().at(0).failedWith(URLError::Code::timedOut));
    }
}

TEST(URLSessionTest, FailsWithoutDataWhenNothingAnswers) {
    struct Case {
        std::string url;
        URLError::Code code;
    };
    // The ftp address parses as a URL, so it is the session that has to turn it down. Both
    // failures are reported through the completion handler.
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(LoopbackHTTPServer::closedPort()) + "/x",
         URLError::Code::cannotConnectToHost},
        {"ftp://127.0.0.1/x", URLError::Code::unsupportedURL},
    };
    auto session = URLSession::make(URLSessionConfiguration());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        Completions completions;
        session->dataTask(url(c.url), completions.handler())->resume();
        ASSERT_TRUE(completions.waitFor(1));
        EXPECT_TRUE(completions.outcomes().at(0).failedWith(c.code));
    }
}

TEST(URLSessionTest, KeepsToTheConnectionLimitPerHost) {
    LoopbackHTTPServer server([](const auto &) {
        LoopbackHTTPServer::Response response{200, {}, "tile"};
        // The delay keeps requests open long enough to overlap. Six requests, two at a time, take
        // three rounds or about 450 ms.
        response.delayBeforeResponse = 150ms;
        return response;
    });
    URLSessionConfiguration configuration;
    configuration.httpMaximumConnectionsPerHost = 2;
    auto session = URLSession::make(configuration);
    Completions completions;
    // A set drops duplicates, so six entries at the end mean six different identifiers.
    std::set<std::uint64_t> identifiers;
    for (int i = 0; i < 6; ++i) {
        auto task = session->dataTask(url(server.url("/tile/" + std::to_string(i))), completions.handler());
        identifiers.insert(task->taskIdentifier());
        task->resume();
    }
    ASSERT_TRUE(completions.waitFor(6));
    for (const auto &outcome : completions.outcomes())
        EXPECT_EQ(outcome.body(), "tile");
    EXPECT_EQ(identifiers.size(), 6u);
    EXPECT_EQ(server.requestCount(), 6);
    // Exactly two, not merely at most two: the session must respect the limit and also make use of
    // it.
    EXPECT_EQ(server.maximumConcurrentRequests(), 2);
}

TEST(URLSessionTest, InvalidationCancelsEveryTaskAndDestructionSilencesThem) {
    LoopbackHTTPServer server([](const auto &) {
        LoopbackHTTPServer::Response response{200, {}, "late"};
        // Late enough that the tasks are still waiting for an answer when the session is
        // invalidated or destroyed.
        response.delayBeforeResponse = 400ms;
        return response;
    });
    {
        auto session = URLSession::make(URLSessionConfiguration());
        Completions completions;
        for (int i = 0; i < 3; ++i)
            session->dataTask(url(server.url("/")), completions.handler())->resume();
        session->invalidateAndCancel();
        // Invalidation is reported: each of the three tasks completes with the cancelled error.
        ASSERT_TRUE(completions.waitFor(3));
        for (const auto &outcome : completions.outcomes())
            EXPECT_TRUE(outcome.failedWith(URLError::Code::cancelled));
    }
    // Declared before the session, so the object the handlers write to outlives it.
    Completions completions;
    auto session = URLSession::make(URLSessionConfiguration());
    int requestsBefore = server.requestCount();
    auto task = session->dataTask(url(server.url("/")), completions.handler());
    task->resume();
    session->dataTask(url(server.url("/")), completions.handler())->resume();
    // Both requests must be with the server before the session goes, otherwise the test would only
    // cover tasks that had not begun.
    ASSERT_TRUE(waitForRequests(server, requestsBefore + 2));
    // Unlike invalidateAndCancel, destroying the session ends its tasks without calling their
    // handlers. The 800 ms below outlast the server's 400 ms, so a late answer would be noticed.
    session.reset();
    EXPECT_FALSE(completions.waitFor(1, 800ms));
    // The task is still held here after its session is gone, and cancelling it must stay silent
    // too.
    task->cancel();
    EXPECT_FALSE(completions.waitFor(1, 50ms));
}

// Each step is a restart: a new cache on the same directory and a new session.
TEST(URLSessionTest, CachePoliciesAcrossRestarts) {
    // Atomic because the server's handler increments it while the test reads it.
    std::atomic<int> served{0};
    LoopbackHTTPServer server([&](const auto &) {
        // The number in the body tells which fetch produced it, so a stale answer can be told from
        // a new one.
        return LoopbackHTTPServer::Response{200, {}, "tile-" + std::to_string(++served)};
    });
    test::TemporaryDirectory directory;
    struct Step {
        CachePolicy policy;
        const char *body;
        FetchType fetchType;
        // The total number of requests served after this step, not the number in the step.
        int served;
    };
    // Step 0 fills the cache and step 1 is answered from it. Step 2 goes to the server although
    // tile-1 is stored, and its answer replaces the old one: step 3 gets tile-2 while the total
    // stays at 2. The responses carry no freshness headers, which this cache policy does not ask
    // for.
    const Step steps[] = {
        {CachePolicy::returnCacheDataElseLoad, "tile-1", FetchType::networkLoad, 1},
        {CachePolicy::returnCacheDataElseLoad, "tile-1", FetchType::localCache, 1},
        {CachePolicy::reloadIgnoringLocalCacheData, "tile-2", FetchType::networkLoad, 2},
        {CachePolicy::returnCacheDataElseLoad, "tile-2", FetchType::localCache, 2},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        URLSessionConfiguration configuration;
        configuration.requestCachePolicy = steps[i].policy;
        // A new cache has nothing in memory, so the hits in steps 1 and 3 come from the directory
        // shared by all steps.
        configuration.urlCache = std::make_shared<URLCache>(1 << 20, 1 << 20, directory.path());
        configuration.httpMaximumConnectionsPerHost = 4;
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session = URLSession::make(configuration, delegate);
        Completions completions;
        session->dataTask(url(server.url("/satTile.jpg?x=3&y=2&z=2")), completions.handler())->resume();
        ASSERT_TRUE(completions.waitFor(1));
        EXPECT_EQ(completions.outcomes().at(0).body(), steps[i].body);
        EXPECT_EQ(completions.outcomes().at(0).response->statusCode(), 200);
        EXPECT_EQ(served, steps[i].served);
        // The counters can be read now because the delegate hears the metrics before the
        // completion handler is called.
        std::lock_guard<std::mutex> lock(delegate->mutex);
        EXPECT_EQ(delegate->cacheHits, steps[i].fetchType == FetchType::localCache ? 1 : 0);
        EXPECT_EQ(delegate->nonCacheHits, steps[i].fetchType == FetchType::networkLoad ? 1 : 0);
    }
}

TEST(URLSessionTest, ProtocolPolicyUsesAStoredResponseOnlyWhileItIsFresh) {
    std::atomic<int> served{0};
    LoopbackHTTPServer server([&](const LoopbackHTTPServer::Request &request) {
        ++served;
        LoopbackHTTPServer::Response response{200, {}, "body"};
        if (request.target == "/fresh")
            response.headers = {{"Cache-Control", "public, max-age=600"}};
        else if (request.target == "/expired")
            response.headers = {{"Cache-Control", "max-age=0"}};
        else if (request.target == "/no-store")
            response.headers = {{"Cache-Control", "no-store, max-age=600"}};
        else if (request.target == "/missing")
            response = {404, {{"Cache-Control", "max-age=600"}}, "gone"};
        return response;
    });
    struct Case {
        const char *target;
        // Whether the cache holds the response after both loads, which is a separate question from
        // whether the second load could use it.
        bool stored;
        bool secondFromCache;
    };
    // /expired and /no-freshness are stored, but cannot answer without going back to the server.
    // For /no-store the ban outweighs max-age=600, and the 404 is not kept although its header
    // would allow ten minutes. /no-freshness matches no branch of the handler and so has no
    // Cache-Control at all.
    const Case cases[] = {
        {"/fresh", true, true},      {"/expired", true, false},  {"/no-freshness", true, false},
        {"/no-store", false, false}, {"/missing", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        URLSessionConfiguration configuration;
        // Memory only, and new for each case, so nothing stored earlier can answer. The request
        // policy stays at the configuration's default.
        configuration.urlCache = std::make_shared<URLCache>(1 << 20, 0);
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session = URLSession::make(configuration, delegate);
        int servedBefore = served;
        for (int i = 0; i < 2; ++i) {
            Completions completions;
            session->dataTask(url(server.url(c.target)), completions.handler())->resume();
            ASSERT_TRUE(completions.waitFor(1));
            EXPECT_FALSE(completions.outcomes().at(0).error);
        }
        // Asks the cache directly, past the session and its freshness rules.
        EXPECT_EQ(configuration.urlCache->cachedResponse(URLRequest(url(server.url(c.target)))).has_value(),
                  c.stored);
        // The first load reaches the server in each case. A second one served from the cache
        // leaves the difference at 1.
        EXPECT_EQ(served - servedBefore, c.secondFromCache ? 1 : 2);
        std::lock_guard<std::mutex> lock(delegate->mutex);
        EXPECT_EQ(delegate->cacheHits, c.secondFromCache ? 1 : 0);
    }
}

} // namespace
} // namespace qz
