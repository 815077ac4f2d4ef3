/*
 * Keeps a map of aircraft tracks keyed by address, fed by a receiver and read by the traffic
 * queries. A polled JSON source replaces the whole map on each successful read; a BaseStation feed
 * or recording merges one line at a time. Both go through update(), which folds a message into the
 * track's latest state and path. A worker thread does the live reading, with mutex_ guarding the
 * tracks and stopMutex_ guarding only the stop flag, so queries do not wait for network input.
 */
#include "ReceiverTraffic.h"

#include "Support/Log.h"

#include <httplib.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qz {

namespace {

constexpr double READ_INTERVAL_SECONDS = 1;
constexpr double RECONNECT_SECONDS = 2;
constexpr std::size_t MAX_LINE = 1024;
constexpr std::size_t MAX_DOCUMENT = std::size_t(64) << 20;

std::optional<std::string> readAircraftJSON(const std::string &source) {
    if (source.starts_with("http://")) {
        // The search starts at index 7, past the scheme, so it finds the slash that ends the host
        // and port; without one the path is "/".
        auto slash = source.find('/', 7);
        httplib::Client client(source.substr(0, slash));
        client.set_connection_timeout(2);
        client.set_read_timeout(5);
        auto result = client.Get(slash == std::string::npos ? "/" : source.substr(slash));
        if (!result || result->status != 200 || result->body.size() > MAX_DOCUMENT)
            return std::nullopt;
        return std::move(result->body);
    }
    std::error_code error;
    auto size = std::filesystem::file_size(source, error);
    if (error || size > MAX_DOCUMENT)
        return std::nullopt;
    std::ifstream file(source, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return file ? std::optional(text.str()) : std::nullopt;
}

// A connected TCP socket to HOST:PORT, or -1.
int connectTo(const std::string &address) {
    // The last colon separates the port, so colons inside an IPv6 host stay with the host.
    auto colon = address.rfind(':');
    if (colon == std::string::npos)
        return -1;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(address.substr(0, colon).c_str(), address.substr(colon + 1).c_str(), &hints, &found) != 0)
        return -1;
    int socket = -1;
    // A name can resolve to several IPv4 and IPv6 addresses; they are tried in order, and the
    // first that connects ends the loop because socket is then no longer negative.
    for (addrinfo *candidate = found; candidate && socket < 0; candidate = candidate->ai_next) {
        socket = ::socket(candidate->ai_family, candidate->ai_socktype, candidate->ai_protocol);
        if (socket >= 0 && ::connect(socket, candidate->ai_addr, candidate->ai_addrlen) != 0) {
            ::close(socket);
            socket = -1;
        }
    }
    freeaddrinfo(found);
    return socket;
}

} // namespace

ReceiverTraffic::ReceiverTraffic(Clock clock, bool replayed)
    : clock_(std::move(clock)), replayed_(replayed) {}

// The worker uses a raw pointer to this object, so it must be joined before the members are
// destroyed.
ReceiverTraffic::~ReceiverTraffic() {
    stopRunning();
}

void ReceiverTraffic::stopRunning() {
    {
        // The flag changes under the mutex so that a step between testing it and going to sleep
        // cannot miss the notification.
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopCondition_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

// Runs `step` on a thread of its own until the traffic goes away; a step waits with
// stopCondition_ so that stopping never waits long.
void ReceiverTraffic::run(std::function<void()> step) {
    thread_ = std::thread([this, step = std::move(step)] {
        for (;;) {
            {
                std::lock_guard lock(stopMutex_);
                if (stopping_)
                    return;
            }
            // Called with stopMutex_ released, because the steps lock it themselves.
            step();
        }
    });
}

std::shared_ptr<ReceiverTraffic> ReceiverTraffic::aircraftJSON(std::string source, Clock clock) {
    auto traffic = std::make_shared<ReceiverTraffic>(std::move(clock));
    // The lambda holds a raw pointer: a shared one stored in the object's own thread would keep
    // the object alive, and the destructor would not run.
    auto read = [traffic = traffic.get(), source] {
        auto text = readAircraftJSON(source);
        auto aircraft = text ? ReceiverMessages::parseAircraftJSON(*text) : std::nullopt;
        // A failed read or a malformed document leaves the previous aircraft in place until a
        // later read succeeds.
        if (aircraft)
            traffic->replaceAll(*aircraft);
    };
    // The first read runs on the caller's thread, so the traffic is filled, if the source answers,
    // before it is returned.
    read();
    traffic->run([traffic = traffic.get(), read] {
        std::unique_lock lock(traffic->stopMutex_);
        if (traffic->stopCondition_.wait_for(lock, std::chrono::duration<double>(READ_INTERVAL_SECONDS),
                                             [traffic] { return traffic->stopping_; }))
            return;
        lock.unlock();
        read();
    });
    return traffic;
}

std::shared_ptr<ReceiverTraffic> ReceiverTraffic::sbs(std::string source, Clock clock) {
    std::error_code error;
    // An existing file is a recording: its lines are merged once, in order, with no thread and
    // without setting expires_. Other names are taken as HOST:PORT.
    if (std::filesystem::is_regular_file(source, error)) {
        auto traffic = std::make_shared<ReceiverTraffic>(std::move(clock), true);
        std::ifstream file(source);
        std::string line;
        while (std::getline(file, line))
            if (auto message = ReceiverMessages::parseSBSLine(line))
                traffic->merge(*message);
        return traffic;
    }
    auto traffic = std::make_shared<ReceiverTraffic>(std::move(clock));
    // The feed does not say when an aircraft is gone, so silence has to remove it.
    traffic->expires_ = true;
    traffic->run([traffic = traffic.get(), source] {
        int socket = connectTo(source);
        if (socket < 0) {
            qzLog("standin: cannot reach the BaseStation feed at " + source);
        } else {
            std::string pending;
            char buffer[4096];
            for (;;) {
                {
                    std::lock_guard lock(traffic->stopMutex_);
                    if (traffic->stopping_)
                        break;
                }
                pollfd waiting{socket, POLLIN, 0};
                // The 200 ms limit brings the loop back to the stop flag even when the feed is
                // silent.
                int ready = ::poll(&waiting, 1, 200);
                if (ready == 0)
                    continue;
                ssize_t received = ready > 0 ? ::recv(socket, buffer, sizeof(buffer), 0) : -1;
                if (received <= 0)
                    break;
                // TCP does not keep line boundaries, so a chunk may end mid-line; the unfinished
                // tail waits in pending for the next one.
                pending.append(buffer, std::size_t(received));
                std::size_t end;
                while ((end = pending.find('\n')) != std::string::npos) {
                    if (auto message =
                            ReceiverMessages::parseSBSLine(std::string_view(pending).substr(0, end)))
                        traffic->merge(*message);
                    pending.erase(0, end + 1);
                }
                // A feed that never ends a line is not a BaseStation feed.
                if (pending.size() > MAX_LINE)
                    pending.clear();
            }
            ::close(socket);
        }
        // The pause also follows a failed connect, which keeps an unreachable feed from being
        // retried in a tight loop.
        std::unique_lock lock(traffic->stopMutex_);
        traffic->stopCondition_.wait_for(lock, std::chrono::duration<double>(RECONNECT_SECONDS),
                                         [traffic] { return traffic->stopping_; });
    });
    return traffic;
}

// Needs mutex_ held by the caller. BaseStation spreads callsign, position and speed over separate
// messages, so absent numbers and empty strings leave the earlier values standing.
void ReceiverTraffic::update(Track &track, const ReceivedAircraft &message, double now) {
    ReceivedAircraft &latest = track.latest;
    latest.hex = message.hex;
    for (auto [to, from] :
         {std::pair{&latest.altitudeFeet, &message.altitudeFeet},
          std::pair{&latest.speedKnots, &message.speedKnots}, std::pair{&latest.track, &message.track},
          std::pair{&latest.verticalRate, &message.verticalRate}})
        if (*from)
            *to = *from;
    for (auto [to, from] :
         {std::pair{&latest.callsign, &message.callsign},
          std::pair{&latest.registration, &message.registration}, std::pair{&latest.type, &message.type},
          std::pair{&latest.category, &message.category}, std::pair{&latest.squawk, &message.squawk}})
        if (!from->empty())
            *to = *from;
    latest.onGround = message.onGround;
    // Set before the position test, so a message without a position still counts as a sign of
    // life.
    track.heardTime = now;
    if (!message.latitude || !message.longitude || std::abs(*message.latitude) > 90 ||
        std::abs(*message.longitude) > 180)
        return;
    // Compared before the overwrite. A repeated position renews fixTime but adds no path point.
    bool moved = latest.latitude != message.latitude || latest.longitude != message.longitude;
    latest.latitude = message.latitude;
    latest.longitude = message.longitude;
    // At now 1000 an age of 12 gives 988; a missing or negative age gives 1000, and one above an
    // hour counts as an hour.
    track.fixTime = now - std::clamp(message.positionAge.value_or(0.0), 0.0, 3600.0);
    if (moved) {
        track.path.push_back({*latest.latitude, *latest.longitude, latest.altitudeFeet.value_or(0),
                              latest.speedKnots.value_or(0), latest.track.value_or(0),
                              latest.verticalRate.value_or(0), track.fixTime});
        if (track.path.size() > MAX_PATH_POINTS)
            track.path.pop_front();
    }
}

void ReceiverTraffic::replaceAll(const std::vector<ReceivedAircraft> &aircraft) {
    double now = clock_();
    std::lock_guard lock(mutex_);
    // Aircraft absent from this document are left behind in the old map and vanish with it; those
    // still listed bring their path along.
    std::map<std::string, Track, std::less<>> tracks;
    for (const auto &message : aircraft) {
        if (tracks.size() >= MAX_AIRCRAFT)
            break;
        auto existing = tracks_.find(message.hex);
        Track track = existing != tracks_.end() ? std::move(existing->second) : Track{};
        update(track, message, now);
        tracks[message.hex] = std::move(track);
    }
    tracks_ = std::move(tracks);
}

void ReceiverTraffic::merge(const ReceivedAircraft &message) {
    double now = clock_();
    std::lock_guard lock(mutex_);
    auto found = tracks_.find(message.hex);
    if (found == tracks_.end()) {
        // A full map turns away new addresses but keeps updating the known ones.
        if (tracks_.size() >= MAX_AIRCRAFT)
            return;
        found = tracks_.emplace(message.hex, Track{}).first;
    }
    update(found->second, message, now);
}

// Dereferences latitude, longitude and altitude unchecked: aircraft() tests two of them, and
// update() sets longitude together with latitude. Missing speed and heading become 0, while a
// missing vertical rate stays absent.
TrafficAircraft ReceiverTraffic::report(const Track &track, double now) const {
    const ReceivedAircraft &latest = track.latest;
    TrafficAircraft aircraft;
    aircraft.identifier = latest.hex;
    aircraft.dataType = RECEIVER_DATA_TYPE;
    aircraft.latitude = *latest.latitude;
    aircraft.longitude = *latest.longitude;
    aircraft.altitudeFeet = *latest.altitudeFeet;
    aircraft.speedKnots = latest.speedKnots.value_or(0);
    aircraft.heading = latest.track.value_or(0);
    aircraft.verticalRate = latest.verticalRate;
    // A recording is shown as if it were heard now.
    aircraft.fixTime = replayed_ ? now : track.fixTime;
    aircraft.model = ReceiverMessages::modelForCategory(latest.category);
    aircraft.callsign = latest.callsign;
    aircraft.flightNumber = latest.callsign;
    aircraft.registration = latest.registration;
    return aircraft;
}

std::vector<TrafficAircraft> ReceiverTraffic::aircraft(double now) {
    std::vector<TrafficAircraft> result;
    std::lock_guard lock(mutex_);
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        const Track &track = it->second;
        if (expires_ && now - track.heardTime > SILENCE_LIMIT_SECONDS) {
            // erase() returns the next element, so this branch must skip the increment below.
            it = tracks_.erase(it);
            continue;
        }
        // Only aircraft with a fix and an altitude can be placed.
        if (track.latest.latitude && track.latest.altitudeFeet)
            result.push_back(report(track, now));
        ++it;
    }
    return result;
}

std::optional<nlohmann::json> ReceiverTraffic::metadata(std::string_view identifier, double) {
    std::lock_guard lock(mutex_);
    auto found = tracks_.find(identifier);
    if (found == tracks_.end())
        return std::nullopt;
    const ReceivedAircraft &latest = found->second.latest;
    return nlohmann::json{
        {"adshex", latest.hex},        {"callsign", latest.callsign}, {"registration", latest.registration},
        {"aircraftType", latest.type}, {"squawk", latest.squawk},     {"category", latest.category}};
}

std::optional<std::vector<TrafficPathPoint>> ReceiverTraffic::flightPath(std::string_view identifier,
                                                                         double) {
    std::lock_guard lock(mutex_);
    auto found = tracks_.find(identifier);
    if (found == tracks_.end())
        return std::nullopt;
    // The path is stored oldest first and returned newest first: fixes at 10, 20 and 30 come out
    // as 30, 20, 10.
    return std::vector<TrafficPathPoint>(found->second.path.rbegin(), found->second.path.rend());
}

} // namespace qz
