/*
 * Runs HTTP loads through one libcurl multi handle on a dedicated thread. Other threads queue
 * commands with perform(); run() takes them out, executes them, drives libcurl, gathers results,
 * applies timeouts and sleeps until something is due. A load becomes a Transfer that waits in
 * waiting_ until its host has a free slot, when start() gives it an easy handle. finish() reports
 * a result and cancel() drops a load silently; both go through remove(), which gives the slot
 * back. The mutex guards just commands_ and stopping_, as the other load state belongs to the
 * loader thread.
 */
#include "Platform/Net/URLSessionLoader.h"

#include "Support/Log.h"

#include <algorithm>
#include <curl/curl.h>
#include <pthread.h>

namespace qz {

namespace {

// A long because curl_easy_setopt is variadic and reads this option as one. The 17th redirect
// fails the load with httpTooManyRedirects.
constexpr long MAXIMUM_REDIRECTS = 16;
// The longest the loop sleeps without a reason: a safety net, not a clock anything relies on.
constexpr int LONGEST_POLL_MILLISECONDS = 1000;

void initializeLibcurlOnce() {
    // Initialisation of a function's static runs once even when several threads make loaders at
    // the same moment.
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialized)
        qzFatalError("libcurl could not be initialised");
}

std::string hostKey(const URL &url) {
    std::string host = url.host();
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    int port = url.port().value_or(url.scheme() == "https" ? 443 : 80);
    return url.scheme() + "://" + host + ":" + std::to_string(port);
}

// Folds libcurl's many codes into the few that callers can tell apart; a code not listed becomes
// unknown, with the detail left to the error's description.
URLError::Code errorCode(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return URLError::Code::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return URLError::Code::cannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return URLError::Code::timedOut;
    case CURLE_TOO_MANY_REDIRECTS:
        return URLError::Code::httpTooManyRedirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return URLError::Code::unsupportedURL;
    case CURLE_URL_MALFORMAT:
        return URLError::Code::badURL;
    case CURLE_WEIRD_SERVER_REPLY:
        return URLError::Code::badServerResponse;
    case CURLE_BAD_CONTENT_ENCODING:
        return URLError::Code::cannotDecodeContentData;
    case CURLE_PEER_FAILED_VERIFICATION:
        return URLError::Code::serverCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
        return URLError::Code::secureConnectionFailed;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return URLError::Code::networkConnectionLost;
    default:
        return URLError::Code::unknown;
    }
}

std::string protocolName(long version) {
    switch (version) {
    case CURL_HTTP_VERSION_1_0:
        return "http/1.0";
    case CURL_HTTP_VERSION_1_1:
        return "http/1.1";
    case CURL_HTTP_VERSION_2_0:
        return "h2";
    case CURL_HTTP_VERSION_3:
        return "h3";
    default:
        return {};
    }
}

// A result without a response; reachedNetwork stays false unless the caller sets it afterwards, as
// enforceTimeouts() does.
URLSessionLoader::Result failure(URLError::Code code, std::string description) {
    URLSessionLoader::Result result;
    result.error = URLError{code, std::move(description)};
    return result;
}

// Strips line ends only at the back, where a header line carries them: " text/html\r\n" becomes
// "text/html". The view still points into the caller's buffer.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

} // namespace

// One load from load() until finish() or cancel(). libcurl keeps raw pointers to it, so it lives
// behind a unique_ptr and its address stays the same when ownership moves.
struct URLSessionLoader::Transfer {
    std::uint64_t identifier = 0;
    URLRequest request;
    std::string host;
    Finished finished;
    double idleTimeout = 0;
    std::chrono::steady_clock::time_point deadline;
    std::chrono::steady_clock::time_point lastActivity;
    std::chrono::system_clock::time_point fetchStartDate;
    // Null while the load waits for a slot. Non-null means it is in the multi handle and counted
    // in activePerHost_; remove() relies on the two going together.
    CURL *easy = nullptr;
    curl_slist *headerList = nullptr;
    std::vector<std::uint8_t> body;
    HTTPHeaderFields responseHeaders;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    explicit Transfer(URLRequest request) : request(std::move(request)) {}

    static std::size_t receiveBody(char *data, std::size_t size, std::size_t count, void *context) {
        auto *transfer = static_cast<Transfer *>(context);
        // Restarts the idle timeout, which measures the silence between pieces of data and not the
        // length of the load.
        transfer->lastActivity = std::chrono::steady_clock::now();
        transfer->body.insert(transfer->body.end(), data, data + size * count);
        // libcurl takes a count other than the one it passed in as a write error and aborts the
        // transfer.
        return size * count;
    }

    // Each response of the load (redirects, interim replies) starts with its status line; only
    // the last one's fields are kept.
    static std::size_t receiveHeader(char *data, std::size_t size, std::size_t count, void *context) {
        auto *transfer = static_cast<Transfer *>(context);
        transfer->lastActivity = std::chrono::steady_clock::now();
        std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            transfer->responseHeaders = HTTPHeaderFields();
            return line.size();
        }
        std::size_t colon = line.find(':');
        // Skips the blank line that ends the headers and continuation lines, which begin with a
        // space or tab. The test colon > 0 also ensures that the line has a front character.
        if (colon != std::string_view::npos && colon > 0 && line.front() != ' ' && line.front() != '\t')
            transfer->responseHeaders.addValue(std::string(trimmed(line.substr(colon + 1))),
                                               trimmed(line.substr(0, colon)));
        return line.size();
    }
};

URLSessionLoader::URLSessionLoader(int maximumConnectionsPerHost)
    : maximumConnectionsPerHost_(std::max(1, maximumConnectionsPerHost)) {
    initializeLibcurlOnce();
    multi_ = curl_multi_init();
    if (!multi_)
        qzFatalError("libcurl could not make a multi handle");
    // Our own queue keeps the count per host; this only makes sure libcurl agrees.
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(maximumConnectionsPerHost_));
    // Started in the body and not in the initialiser list, because run() uses multi_ and members
    // declared after thread_, which must all be ready by then.
    thread_ = std::thread([this] { run(); });
    pthread_setname_np(thread_.native_handle(), "URLSession");
}

URLSessionLoader::~URLSessionLoader() {
    // A thread cannot join itself, so the last owner must let go of the loader on another thread.
    if (thread_.get_id() == std::this_thread::get_id())
        qzFatalError("URLSession destroyed on its own loader thread");
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Without the wake-up the join could wait for the poll to run out, up to a second.
    curl_multi_wakeup(multi_);
    thread_.join();
    // Must follow the join: run() uses the multi handle until its end and takes the remaining easy
    // handles out of it.
    curl_multi_cleanup(multi_);
}

void URLSessionLoader::perform(Command command) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(std::move(command));
    }
    curl_multi_wakeup(multi_);
}

std::uint64_t URLSessionLoader::load(const URLRequest &request, double idleTimeout,
                                     std::chrono::steady_clock::time_point deadline, Finished finished) {
    // Starts at 1, so 0 never names a load.
    std::uint64_t identifier = nextIdentifier_++;
    auto transfer = std::make_unique<Transfer>(request);
    transfer->identifier = identifier;
    transfer->host = hostKey(request.url);
    transfer->finished = std::move(finished);
    transfer->idleTimeout = idleTimeout;
    transfer->deadline = deadline;
    transfers_.emplace(identifier, std::move(transfer));
    const std::string &scheme = request.url.scheme();
    if (scheme != "http" && scheme != "https") {
        Result result;
        result.error =
            URLError{URLError::Code::unsupportedURL, "unsupported URL: " + request.url.absoluteString()};
        // The callback runs here, before load() has returned the identifier, so it cannot count on
        // the caller having stored it.
        finish(identifier, std::move(result));
        return identifier;
    }
    waiting_.push_back(identifier);
    return identifier;
}

void URLSessionLoader::cancel(std::uint64_t identifier) {
    auto found = transfers_.find(identifier);
    if (found == transfers_.end())
        return;
    // Frees the libcurl handle and the slot; the callback is destroyed uncalled. The slot is
    // filled again when the loop next reaches startWaitingTransfers().
    remove(*found->second);
    transfers_.erase(found);
}

void URLSessionLoader::run() {
    while (true) {
        std::vector<Command> commands;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Checked before the queue is taken, so commands still pending at shutdown are dropped
            // without running.
            if (stopping_)
                break;
            // Swapped out so that commands run without the lock and may call perform() themselves;
            // what they add runs in the next pass.
            commands.swap(commands_);
        }
        for (auto &command : commands)
            command(*this);
        // Lets go of whatever the commands captured before the thread goes to sleep in the poll.
        commands.clear();

        startWaitingTransfers();
        int running = 0;
        // Does not block: it moves every running transfer as far as its sockets allow now.
        curl_multi_perform(multi_, &running);
        collectFinishedTransfers();
        enforceTimeouts();
        // Finished and expired loads have just freed slots; filling them here saves the waiting
        // loads from sitting through the poll.
        startWaitingTransfers();
        // Returns early when a socket is ready or perform() wakes it up; a wake-up that comes
        // before the poll is kept, so none is lost.
        curl_multi_poll(multi_, nullptr, 0, pollTimeout(), nullptr);
    }
    // Unfinished loads go without a word: their session is gone.
    for (auto &[identifier, transfer] : transfers_)
        remove(*transfer);
    transfers_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.clear();
}

// Walks the queue in order of arrival but passes over loads whose host is full, so with a limit of
// 6 a seventh load for one host does not hold up the first for another.
void URLSessionLoader::startWaitingTransfers() {
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        auto found = transfers_.find(*it);
        if (found == transfers_.end()) {
            it = waiting_.erase(it);
            continue;
        }
        Transfer &transfer = *found->second;
        // operator[] adds an unseen host with a count of zero.
        if (activePerHost_[transfer.host] >= maximumConnectionsPerHost_) {
            ++it;
            continue;
        }
        it = waiting_.erase(it);
        // The callback of a failed start may have added or removed waiting loads, which
        // invalidates deque iterators, so the walk begins again.
        if (!start(transfer))
            it = waiting_.begin();
    }
}

// False when starting failed: the transfer is then finished, and its callback may have changed
// the waiting list.
bool URLSessionLoader::start(Transfer &transfer) {
    auto now = std::chrono::steady_clock::now();
    // The deadline covers the time spent waiting for a slot, so it can have passed before the load
    // ever starts.
    if (transfer.deadline <= now) {
        finish(transfer.identifier, failure(URLError::Code::timedOut, "The request timed out."));
        return false;
    }
    CURL *easy = curl_easy_init();
    if (!easy) {
        finish(transfer.identifier, failure(URLError::Code::unknown, "libcurl could not make a handle"));
        return false;
    }
    const URLRequest &request = transfer.request;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.absoluteString().c_str());
    // Lets collectFinishedTransfers() get from an easy handle back to its Transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    // Keeps libcurl from using signals for timeouts, which does not go well with a process that
    // has several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MAXIMUM_REDIRECTS);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same schemes that load() accepts.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Bodies arrive decoded, whatever content coding the server chose.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "QZMapKit/" QZ_VERSION);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::receiveBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::receiveHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    if (transfer.deadline != std::chrono::steady_clock::time_point::max()) {
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(transfer.deadline - now);
        // Zero would mean no limit to libcurl, so 0.4 ms remaining, cut to 0 by the cast, is
        // raised to 1.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(std::max<std::int64_t>(1, remaining.count())));
    }
    if (request.httpMethod == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.httpMethod != "GET") {
        // Has to come before COPYPOSTFIELDS, which copies this many bytes; without the size
        // libcurl would stop at the first zero byte of a binary body.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.httpBody.size()));
        if (request.httpBody.empty())
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
        else
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS,
                             reinterpret_cast<const char *>(request.httpBody.data()));
        // The post options make libcurl send a POST; this replaces the verb, for example with PUT,
        // and keeps the body.
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.httpMethod.c_str());
    }
    for (const auto &[name, value] : request.allHTTPHeaderFields) {
        // libcurl sends "Name;" as a field with an empty value ("Name:" would remove the field).
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        transfer.headerList = curl_slist_append(transfer.headerList, line.c_str());
    }
    // libcurl keeps the pointer and not a copy, so the list stays in the Transfer until remove()
    // frees it.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);

    // Set only now, together with the count below: had finish() been called earlier in start(),
    // remove() would have found no handle and left the host's count alone.
    transfer.easy = easy;
    // The idle timeout counts from here, so time spent in the queue does not use it up.
    transfer.lastActivity = now;
    transfer.fetchStartDate = std::chrono::system_clock::now();
    ++activePerHost_[transfer.host];
    curl_multi_add_handle(multi_, easy);
    return true;
}

void URLSessionLoader::collectFinishedTransfers() {
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        Transfer *transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        // Read out before finish(), because removing the easy handle from the multi handle
        // invalidates the message.
        CURLcode code = message->data.result;
        CURL *easy = message->easy_handle;

        Result result;
        result.reachedNetwork = true;
        result.fetchStartDate = transfer->fetchStartDate;
        long redirects = 0, connects = 0, version = 0;
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
        curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
        curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
        result.redirectCount = static_cast<int>(redirects);
        result.isReusedConnection = connects == 0;
        result.networkProtocolName = protocolName(version);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // CURLE_OK alone is not enough: a load that ends without a status code is reported as
        // badServerResponse below.
        if (code == CURLE_OK && status > 0) {
            char *effective = nullptr;
            curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
            // After redirects this is the address that finally answered; the requested URL stands
            // in if libcurl gives none or it does not parse.
            auto url = effective ? URL::fromString(effective) : std::nullopt;
            result.response = HTTPURLResponse(url.value_or(transfer->request.url), static_cast<int>(status),
                                              transfer->responseHeaders);
            result.body = std::move(transfer->body);
        } else {
            // The buffer holds details of this one failure; the general text for the code is used
            // when libcurl left it empty.
            std::string detail = transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(code);
            result.error =
                URLError{code == CURLE_OK ? URLError::Code::badServerResponse : errorCode(code), detail};
        }
        finish(transfer->identifier, std::move(result));
    }
}

void URLSessionLoader::enforceTimeouts() {
    auto now = std::chrono::steady_clock::now();
    // Gathered first and finished afterwards, since finish() erases from transfers_ and would
    // upset the loop over it.
    std::vector<std::uint64_t> expired;
    for (const auto &[identifier, transfer] : transfers_) {
        // Only a started load can be idle; one still waiting for a slot is bound by its deadline
        // alone.
        bool idle = transfer->easy && transfer->idleTimeout > 0 &&
                    now - transfer->lastActivity >= std::chrono::duration<double>(transfer->idleTimeout);
        if (idle || transfer->deadline <= now)
            expired.push_back(identifier);
    }
    for (std::uint64_t identifier : expired) {
        Result result = failure(URLError::Code::timedOut, "The request timed out.");
        // Must be read before finish(), which releases the handle. A load that expired in the
        // queue reports false.
        result.reachedNetwork = transfers_.at(identifier)->easy != nullptr;
        finish(identifier, std::move(result));
    }
}

// Picks the nearest of libcurl's own timer, each load's deadline, each running load's idle limit
// and the one-second cap. With the nearest 250.3 ms away, the poll waits 251 ms.
int URLSessionLoader::pollTimeout() const {
    long curlTimeout = -1;
    curl_multi_timeout(multi_, &curlTimeout);
    auto now = std::chrono::steady_clock::now();
    auto soonest = now + std::chrono::milliseconds(LONGEST_POLL_MILLISECONDS);
    // libcurl leaves -1 when it has no timer set.
    if (curlTimeout >= 0)
        soonest = std::min(soonest, now + std::chrono::milliseconds(curlTimeout));
    for (const auto &[identifier, transfer] : transfers_) {
        soonest = std::min(soonest, transfer->deadline);
        if (transfer->easy && transfer->idleTimeout > 0)
            soonest = std::min(soonest, transfer->lastActivity +
                                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(transfer->idleTimeout)));
    }
    // Rounded up, so that the loop does not wake just before a deadline and spin.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(soonest - now).count();
    // A moment already past gives a negative wait, which becomes 0, so the poll returns at once
    // and the next pass handles it.
    return static_cast<int>(std::clamp<std::int64_t>(wait, 0, LONGEST_POLL_MILLISECONDS));
}

void URLSessionLoader::finish(std::uint64_t identifier, Result result) {
    auto found = transfers_.find(identifier);
    if (found == transfers_.end())
        return;
    // Taken out of the map before the callback runs, so the callback may call load() or cancel(),
    // and this load cannot finish twice. The Transfer dies when finish() returns, so callers must
    // not touch a reference to it afterwards.
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    transfers_.erase(found);
    // Comes before the callback, so the host's slot is already free when the callback runs.
    remove(*transfer);
    result.responseEndDate = std::chrono::system_clock::now();
    if (transfer->finished)
        transfer->finished(std::move(result));
}

// Takes the transfer out of libcurl and frees its slot for the host.
void URLSessionLoader::remove(Transfer &transfer) {
    // Changes nothing for a load that has started, as it left the queue then.
    std::erase(waiting_, transfer.identifier);
    if (!transfer.easy)
        return;
    // The order matters: the easy handle leaves the multi handle before it is cleaned up, and the
    // header list goes last because the easy handle refers to it.
    curl_multi_remove_handle(multi_, transfer.easy);
    curl_easy_cleanup(transfer.easy);
    curl_slist_free_all(transfer.headerList);
    // With the pointer cleared, a second remove() stops at the check above and neither frees nor
    // counts down twice.
    transfer.easy = nullptr;
    transfer.headerList = nullptr;
    --activePerHost_[transfer.host];
}

} // namespace qz
