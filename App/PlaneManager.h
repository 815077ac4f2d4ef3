#pragma once

#include "AirlineColors.h"
#include "FlightPathPoint.h"
#include "NetworkManager.h"
#include "PlaneModelSets.h"
#include "PlaneMotion.h"
#include "PollSchedule.h"
#include "PositionRecord.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qz {
class Map;
class Projection;
class URLSession;
class URLSessionDataTask;
} // namespace qz

namespace quorza {

class PlaneMarker;

// Keeps the live air traffic on the globe: one plane marker per aircraft, kept up to date by polls of
// the flight-data service (a delta poll of the visible area every 10 seconds, the whole world at
// least a minute apart), tinted in its airline's colour; and the metadata and flight path of the
// selected aircraft. Replies are read on the session's queue and applied on the main queue; the
// owner calls tick() once per frame on the main thread.
class PlaneManager : public std::enable_shared_from_this<PlaneManager> {
public:
    using Markers = std::unordered_map<std::string, std::shared_ptr<PlaneMarker>>;

    // One record of a positions reply with its fix worked out, away from the main thread.
    struct PreparedRecord {
        PositionRecord record;
        // Feet, at least 0.
        double altitude = 0;
        // Metres per second.
        double vertRate = 0;
        PlaneFix fix;
    };
    struct PreparedPositions {
        bool delta = false;
        std::vector<PreparedRecord> records;
    };

    // `apiURL` is the service's script ("<base>/api.php"). The manager lives shorter than `map`.
    static std::shared_ptr<PlaneManager> create(qz::Map &map, NetworkManager &network, std::string apiURL,
                                                PlaneModelSets modelSets, AirlineColors colors);
    ~PlaneManager();
    PlaneManager(const PlaneManager &) = delete;
    PlaneManager &operator=(const PlaneManager &) = delete;

    // Once per frame: starts a poll when one is due.
    void tick();
    // A delta poll is dropped while either kind is running, and sent only when markers are visible;
    // a full poll is dropped while the last full poll runs, and cancels both running polls.
    void poll(bool delta);
    // The corners (minimum, maximum) of the visible markers, none when none is visible.
    std::optional<std::pair<qz::LatLon, qz::LatLon>> visibleMarkerBounds() const;

    // Completions run on the main queue, and only after a usable reply.
    void fetchMetadata(const PlaneMarker &marker, std::function<void(nlohmann::json)> completion);
    void fetchFlightPath(const PlaneMarker &marker,
                         std::function<void(std::vector<FlightPathPoint>)> completion);

    const Markers &markers() const { return markers_; }
    NetworkManager &network() const { return network_; }
    const PollSchedule &schedule() const { return schedule_; }
    const std::shared_ptr<qz::URLSessionDataTask> &fullPollDataTask() const { return fullPollDataTask_; }
    const std::shared_ptr<qz::URLSessionDataTask> &deltaPollDataTask() const { return deltaPollDataTask_; }

    // The two halves of handling a positions reply: the reading and dead-reckoning work (any thread),
    // and the applying on the main thread: markers created (full polls only), updated, and those a
    // full poll no longer lists removed.
    static PreparedPositions prepare(std::vector<PositionRecord> records, bool delta, double now,
                                     const qz::Projection &projection);
    void apply(PreparedPositions positions);

private:
    PlaneManager(qz::Map &map, NetworkManager &network, std::string apiURL, PlaneModelSets modelSets,
                 AirlineColors colors);

    std::shared_ptr<PlaneMarker> makeMarker(const PreparedRecord &prepared);
    void takeStaticValues(PlaneMarker &marker, PositionRecord &record);
    // The identity part of the query of metadata and flight-path requests.
    static NetworkManager::Parameters aircraftParameters(const PlaneMarker &marker, const char *operation);

    qz::Map &map_;
    NetworkManager &network_;
    const std::string apiURL_;
    std::shared_ptr<qz::URLSession> session_;
    PollSchedule schedule_;
    std::shared_ptr<qz::URLSessionDataTask> flightPathDataTask_;
    std::shared_ptr<qz::URLSessionDataTask> fullPollDataTask_;
    std::shared_ptr<qz::URLSessionDataTask> deltaPollDataTask_;
    PlaneModelSets modelSets_;
    AirlineColors colors_;
    Markers markers_;
    // Counts applied replies; a marker that the latest full reply did not list is stale.
    std::uint64_t generation_ = 0;
};

} // namespace quorza
