#pragma once

#include "StandinConfig.h"
#include "StandinRequest.h"
#include "StandinResponse.h"
#include "StandinService.h"

#include <memory>
#include <string>
#include <vector>

namespace qz {

// The stand-in's HTTP/1.1 server: answers on a loopback port with the registered services, on a
// pool of config.threadCount threads. It can run inside another program (the tools and the desktop
// program start one when no endpoint is configured) or as qz-standin.
class StandinServer {
public:
    // Registers the default services (satellite and terrain tiles), which load their data now.
    explicit StandinServer(StandinConfig config = {});
    ~StandinServer(); // stops

    StandinServer(const StandinServer &) = delete;
    StandinServer &operator=(const StandinServer &) = delete;

    // Before start(). Services registered first take a path first.
    void addService(std::shared_ptr<StandinService> service);

    // Binds config().port (0: a free one) and serves in the background. False, with one logged
    // line, when the address cannot be bound or the server already runs.
    bool start();
    // Closes the port and waits for requests in progress. Idempotent.
    void stop();
    bool isRunning() const;

    // The bound port while running, else 0.
    int port() const;
    // "http://127.0.0.1:PORT"
    std::string url() const;
    const StandinConfig &config() const { return config_; }

    // Answers one request as the HTTP side does (routing, 404, 500 for a failing service), for
    // callers that need no socket.
    StandinResponse handle(const StandinRequest &request) const;

    // The first registered service of that class, or null.
    template <typename T>
    std::shared_ptr<T> service() const {
        for (const auto &service : services_)
            if (auto typed = std::dynamic_pointer_cast<T>(service))
                return typed;
        return nullptr;
    }

    // A server with `config` started in-process; null when it could not start.
    static std::unique_ptr<StandinServer> startEmbedded(StandinConfig config = {});

private:
    struct Http;
    StandinConfig config_;
    std::vector<std::shared_ptr<StandinService>> services_;
    std::unique_ptr<Http> http_;
};

} // namespace qz
