#pragma once

#include "Platform/Net/HTTPURLResponse.h"
#include "Platform/Net/URLError.h"
#include "Platform/Net/URLRequest.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// libcurl's own declaration, so that users of this header need not include libcurl.
typedef void CURLM;

namespace qz {

// A session's network side: one thread that runs every load of the session through libcurl's
// multi interface, at most a given number at a time per host. Everything but perform() runs on
// that thread, from commands given to perform(). Destroying the loader drops unfinished loads
// without a word.
class URLSessionLoader {
public:
    struct Result {
        // Either an error, or a response with its body.
        std::optional<URLError> error;
        std::optional<HTTPURLResponse> response;
        std::vector<std::uint8_t> body;
        std::optional<std::chrono::system_clock::time_point> fetchStartDate;
        std::chrono::system_clock::time_point responseEndDate;
        std::string networkProtocolName;
        bool isReusedConnection = false;
        int redirectCount = 0;
        // Whether the network was tried at all.
        bool reachedNetwork = false;
    };
    using Command = std::function<void(URLSessionLoader &loader)>;
    using Finished = std::function<void(Result result)>;

    explicit URLSessionLoader(int maximumConnectionsPerHost);
    ~URLSessionLoader();

    URLSessionLoader(const URLSessionLoader &) = delete;
    URLSessionLoader &operator=(const URLSessionLoader &) = delete;

    // From any thread: runs the command on the loader's thread, in the order given.
    void perform(Command command);

    // Loader thread only. `finished` runs there, once, unless the load is cancelled first. The
    // load fails with timedOut when no data arrives for idleTimeout seconds (0: no limit) while
    // it has a connection, or when the deadline passes.
    std::uint64_t load(const URLRequest &request, double idleTimeout,
                       std::chrono::steady_clock::time_point deadline, Finished finished);
    void cancel(std::uint64_t identifier);

private:
    struct Transfer;

    void run();
    void startWaitingTransfers();
    bool start(Transfer &transfer);
    void collectFinishedTransfers();
    void enforceTimeouts();
    int pollTimeout() const;
    void finish(std::uint64_t identifier, Result result);
    void remove(Transfer &transfer);

    const int maximumConnectionsPerHost_;
    CURLM *multi_;
    std::thread thread_;

    std::mutex mutex_;
    std::vector<Command> commands_;
    bool stopping_ = false;

    // Loader thread only.
    std::uint64_t nextIdentifier_ = 1;
    std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers_;
    std::deque<std::uint64_t> waiting_;
    std::map<std::string, int> activePerHost_;
};

} // namespace qz
