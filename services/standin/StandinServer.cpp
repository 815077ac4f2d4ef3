#include "StandinServer.h"

#include "FlightDataService.h"
#include "SatelliteTileService.h"
#include "Support/Log.h"
#include "TerrainTileService.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <exception>
#include <thread>

namespace qz {

struct StandinServer::Http {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<bool> listenReturned = false;
};

StandinServer::StandinServer(StandinConfig config) : config_(std::move(config)) {
    addService(std::make_shared<SatelliteTileService>(config_));
    addService(std::make_shared<TerrainTileService>(config_));
    addService(std::make_shared<FlightDataService>(config_));
}

StandinServer::~StandinServer() {
    stop();
}

void StandinServer::addService(std::shared_ptr<StandinService> service) {
    if (http_)
        qzFatalError("StandinServer: services must be added before start()");
    services_.push_back(std::move(service));
}

StandinResponse StandinServer::handle(const StandinRequest &request) const {
    for (const auto &service : services_) {
        if (!service->matches(request.path))
            continue;
        try {
            return service->respond(request);
        } catch (const std::exception &error) {
            // Out of memory and the like: the request fails, the server goes on.
            qzLog(std::string("standin: ") + request.path + " failed: " + error.what());
            return StandinResponse::text(500, "internal error");
        }
    }
    return StandinResponse::text(404, "no such endpoint");
}

bool StandinServer::start() {
    if (http_)
        return false;
    auto http = std::make_unique<Http>();
    httplib::Server &server = http->server;
    int threads = std::max(config_.threadCount, 1);
    server.new_task_queue = [threads] {
        return new httplib::ThreadPool(std::size_t(threads));
    };
    // The library's default sets SO_REUSEPORT, which lets a second server share a port that is
    // already taken instead of failing.
    server.set_socket_options([](int socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });

    // Headers and body leave in separate writes; Nagle would hold the body back for an ACK.
    server.set_tcp_nodelay(true);

    // Every request goes through our own parser of the raw target and our own routing, whatever
    // its method, so the server's router never answers on its own.
    server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        std::string_view target =
            req.target.empty() ? std::string_view(req.path) : std::string_view(req.target);
        auto request = StandinRequest::fromTarget(req.method, target);
        StandinResponse response =
            request ? handle(*request) : StandinResponse::text(400, "the request target cannot be parsed");
        res.status = response.status;
        for (auto &[name, value] : response.headers)
            res.set_header(name, value);
        res.set_content(std::move(response.body), response.contentType);
        return httplib::Server::HandlerResponse::Handled;
    });
    // Requests the HTTP layer refuses itself (malformed, too long) still get a line of text.
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.body.empty())
            res.set_content("the request was refused (HTTP " + std::to_string(res.status) + ")\n",
                            "text/plain; charset=utf-8");
    });

    int port = config_.port == 0
                   ? server.bind_to_any_port(config_.bindAddress)
                   : (server.bind_to_port(config_.bindAddress, config_.port) ? config_.port : -1);
    if (port <= 0 && config_.port != 0 && config_.anyPortWhenTaken)
        port = server.bind_to_any_port(config_.bindAddress);
    if (port <= 0) {
        qzLog("standin: cannot listen on " + config_.bindAddress + ":" + std::to_string(config_.port));
        return false;
    }
    http->port = port;
    http->thread = std::thread([http = http.get()] {
        http->server.listen_after_bind();
        http->listenReturned = true;
    });
    // stop() only reaches a server whose accept loop has begun.
    while (!server.is_running() && !http->listenReturned)
        std::this_thread::yield();
    http_ = std::move(http);
    return true;
}

void StandinServer::stop() {
    if (!http_)
        return;
    http_->server.stop();
    if (http_->thread.joinable())
        http_->thread.join();
    http_.reset();
}

bool StandinServer::isRunning() const {
    return http_ != nullptr;
}

int StandinServer::port() const {
    return http_ ? http_->port : 0;
}

std::string StandinServer::url() const {
    return "http://" + config_.bindAddress + ":" + std::to_string(port());
}

std::unique_ptr<StandinServer> StandinServer::startEmbedded(StandinConfig config) {
    auto server = std::make_unique<StandinServer>(std::move(config));
    if (!server->start())
        return nullptr;
    return server;
}

} // namespace qz
