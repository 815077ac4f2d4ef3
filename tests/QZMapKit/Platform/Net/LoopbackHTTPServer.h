/*
 * Runs a real HTTP server inside the test process. An acceptor thread polls the listening socket
 * and starts a thread for each connection, which reads one request head, calls the handler and
 * sends the reply in two parts with optional delays. Blocking steps either poll for 20 ms at a
 * time or wait on a condition variable, so shutdown can interrupt them. The destructor joins the
 * threads and therefore also waits for a handler that is still running. Handlers run on the
 * connection threads without a lock and may overlap, so state they share needs its own protection.
 */
#pragma once

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qz::test {

// A small HTTP/1.1 server on 127.0.0.1 and a free port, for tests of the HTTP client. One thread
// per connection, one request per connection. Count concurrent requests with a non-empty body. Replies can be
// held back, to play a slow or stalled server; every wait ends when the server is destroyed.
class LoopbackHTTPServer {
public:
    struct Request {
        std::string method;
        std::string target;
        // In the order received, with names spelled as sent and duplicates kept.
        std::vector<std::pair<std::string, std::string>> headers;
    };
    struct Response {
        Response(int status = 200, std::vector<std::pair<std::string, std::string>> headers = {},
                 std::string body = {})
            : status(status), headers(std::move(headers)), body(std::move(body)) {}

        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Before anything is sent.
        std::chrono::milliseconds delayBeforeResponse{0};
        // After the header and the first half of the body.
        std::chrono::milliseconds delayMidBody{0};
    };
    using Handler = std::function<Response(const Request &request)>;

    explicit LoopbackHTTPServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port; getsockname then reads back which one it was.
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        ::listen(listener_, 64);
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last: the thread uses the listener and members declared after acceptor_, which
        // are initialised by now. The socket is already listening, so clients can connect as soon
        // as the constructor returns.
        acceptor_ = std::thread([this] { acceptConnections(); });
    }

    ~LoopbackHTTPServer() {
        {
            // Set under the lock so that a thread about to wait cannot miss the notification.
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        // Joined before the listener is closed and the connections are walked, because the
        // acceptor uses both.
        acceptor_.join();
        ::close(listener_);
        for (auto &connection : connections_)
            connection.join();
    }

    int port() const { return port_; }
    std::string url(const std::string &target) const {
        return "http://127.0.0.1:" + std::to_string(port_) + target;
    }

    int requestCount() const { return requestCount_; }
    int maximumConcurrentRequests() const { return maximumConcurrent_; }

    // A port on which nothing listens: bound once, then released.
    static int closedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

private:
    bool isStopping() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    }

    // False when the server stopped first.
    bool waitFor(std::chrono::milliseconds delay) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate ignores spurious wake-ups. A zero delay returns true at once unless the
        // server is already stopping.
        return !stopped_.wait_for(lock, delay, [this] { return stopping_; });
    }

    void acceptConnections() {
        while (!isStopping()) {
            pollfd ready{listener_, POLLIN, 0};
            // Bounded so that the stop flag is seen even when no client connects.
            if (::poll(&ready, 1, 20) <= 0)
                continue;
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // The thread owns the descriptor and closes it however serve() returns. Finished
            // threads stay in the list until the destructor joins them.
            connections_.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }

    void serve(int fd) {
        std::string head;
        char buffer[4096];
        // The head may arrive in pieces; searching the whole text each time also finds a blank
        // line split between two reads. Bytes after the blank line are ignored, so a request body
        // is not available to the handler.
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (isStopping())
                return;
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0)
                continue;
            ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        Request request = parse(head);
        int concurrent = ++concurrent_;
        ++requestCount_;
        int seen = maximumConcurrent_;
        // Raises the maximum without a lock. A failed exchange reloads seen, so if another thread
        // has just stored 3, a thread holding 2 stops without lowering it.
        while (concurrent > seen && !maximumConcurrent_.compare_exchange_weak(seen, concurrent)) {
        }
        Response response = handler_(request);
        if (waitFor(response.delayBeforeResponse)) {
            std::string header = "HTTP/1.1 " + std::to_string(response.status) + " Reply\r\n";
            for (const auto &[name, value] : response.headers)
                header += name + ": " + value + "\r\n";
            header +=
                "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
            // Content-Length announces the whole body, so the client keeps waiting after the first
            // half. A body of 5 bytes goes out as 2 and then 3. An empty body is complete with the
            // first send, before the request is counted out, which is why concurrency tests need a
            // non-empty one.
            std::size_t half = response.body.size() / 2;
            send(fd, header + response.body.substr(0, half));
            if (waitFor(response.delayMidBody)) {
                // Counted out before the last bytes go, so that a client that starts its next
                // request when this reply is complete is never seen as one too many.
                --concurrent_;
                send(fd, response.body.substr(half));
                // Returns here because the count has already been lowered; the decrement below
                // serves only the paths cut short by a stop.
                return;
            }
        }
        --concurrent_;
    }

    static void send(int fd, const std::string &bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
            // client that hung up into an error return instead of a SIGPIPE that would end the
            // test process.
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }

    // Needs a head with at least one line end, which serve() ensures by waiting for the blank
    // line.
    static Request parse(const std::string &head) {
        Request request;
        std::size_t lineEnd = head.find("\r\n");
        std::string line = head.substr(0, lineEnd);
        std::size_t space = line.find(' ');
        request.method = line.substr(0, space);
        // The target is what lies between the first and last space: in "GET /a HTTP/1.1" these are
        // at 3 and 6, giving the 2 characters "/a".
        request.target = line.substr(space + 1, line.rfind(' ') - space - 1);
        std::size_t start = lineEnd + 2;
        while (true) {
            std::size_t end = head.find("\r\n", start);
            // An empty line ends the headers.
            if (end == std::string::npos || end == start)
                break;
            std::string field = head.substr(start, end - start);
            std::size_t colon = field.find(':');
            // Skips the spaces after the colon; a field with nothing else there gets an empty
            // value. Without a colon the addition wraps to 0, which does no harm because the check
            // below drops the field.
            std::size_t value = field.find_first_not_of(' ', colon + 1);
            if (colon != std::string::npos)
                request.headers.emplace_back(
                    field.substr(0, colon), value == std::string::npos ? std::string() : field.substr(value));
            start = end + 2;
        }
        return request;
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    // Touched by the acceptor alone until the destructor has joined it, so it needs no lock.
    std::vector<std::thread> connections_;
    // Guards stopping_ only; the counters are atomic.
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::atomic<int> concurrent_{0};
    std::atomic<int> maximumConcurrent_{0};
    std::atomic<int> requestCount_{0};
};

} // namespace qz::test
