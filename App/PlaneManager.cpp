/*
 * Polls the service for aircraft positions and keeps the map's markers in step with the replies.
 * tick() asks the schedule whether a poll is due and poll() sends it; the reply is decoded and
 * prepared on the session's queue, then handed to the main queue, where apply() changes the
 * markers. A full poll lists everything, so it alone creates and removes markers; a delta poll
 * covers the area of the visible markers and only updates known ones. Callbacks hold the manager
 * weakly, so results that arrive after its end are dropped.
 */
#include "PlaneManager.h"

#include "FlightDataDecoder.h"
#include "FlightPathSmoother.h"
#include "Map.h"
#include "Math/Projection.h"
#include "PlaneMarker.h"
#include "PlaneModelTable.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Net/URLSession.h"
#include "Renderer/Model/MarkerManager.h"
#include "SantaMarker.h"
#include "Units.h"

#include <algorithm>
#include <limits>

namespace quorza {

namespace {

bool isRunning(const std::shared_ptr<qz::URLSessionDataTask> &task) {
    return task && task->state() == qz::URLSessionDataTask::State::running;
}

// Clears the handle as well, so isRunning() then reports false. An empty handle is fine.
void cancel(std::shared_ptr<qz::URLSessionDataTask> &task) {
    if (task)
        task->cancel();
    task.reset();
}

// Hands a result read on the session's queue to the main queue, unless the manager is gone by then.
template <typename Result>
void deliver(std::weak_ptr<PlaneManager> manager, std::function<void(Result)> completion, Result result) {
    // `mutable` lets the closure move the result out instead of copying it. The manager is looked
    // up when the closure runs, not when it is queued, since it may go away in between.
    qz::MainQueue::shared().async([manager = std::move(manager), completion = std::move(completion),
                                   result = std::move(result)]() mutable {
        if (manager.lock())
            completion(std::move(result));
    });
}

} // namespace

// The manager has to be owned by a shared_ptr: the callbacks and markers get weak_from_this(),
// which would be empty otherwise.
std::shared_ptr<PlaneManager> PlaneManager::create(qz::Map &map, NetworkManager &network, std::string apiURL,
                                                   PlaneModelSets modelSets, AirlineColors colors) {
    return std::shared_ptr<PlaneManager>(
        new PlaneManager(map, network, std::move(apiURL), std::move(modelSets), std::move(colors)));
}

PlaneManager::PlaneManager(qz::Map &map, NetworkManager &network, std::string apiURL,
                           PlaneModelSets modelSets, AirlineColors colors)
    : map_(map), network_(network), apiURL_(std::move(apiURL)), modelSets_(std::move(modelSets)),
      colors_(std::move(colors)) {
    auto configuration = qz::URLSessionConfiguration::defaultConfiguration();
    configuration.requestCachePolicy = qz::URLRequest::CachePolicy::reloadIgnoringLocalCacheData;
    session_ = qz::URLSession::make(std::move(configuration));
}

PlaneManager::~PlaneManager() {
    // Stops the requests first. By now the weak pointers in their handlers have expired, so a late
    // reply finds no manager.
    session_->invalidateAndCancel();
    // The map takes a list of the base type, so the pointers are copied over from markers_.
    std::vector<std::shared_ptr<qz::Marker>> markers;
    markers.reserve(markers_.size());
    for (const auto &[identifier, marker] : markers_)
        markers.push_back(marker);
    map_.markerManager().removeMarkers(markers, true);
}

void PlaneManager::tick() {
    // The schedule runs on the server's clock, the one the fixes are timed by. When no poll is due
    // it returns nothing.
    if (const auto kind = schedule_.tick(network_.serverNow()))
        poll(*kind == PollSchedule::Kind::delta);
}

void PlaneManager::poll(bool delta) {
    // A full poll outranks a delta: a delta is skipped while either kind is running, but a full
    // poll is skipped only for another full one and cancels a running delta below.
    if (delta ? isRunning(deltaPollDataTask_) || isRunning(fullPollDataTask_) : isRunning(fullPollDataTask_))
        return;
    if (!delta)
        cancel(fullPollDataTask_);
    cancel(deltaPollDataTask_);

    NetworkManager::Parameters parameters{{"r", std::string("positions")}};
    if (delta) {
        const auto bounds = visibleMarkerBounds();
        // With no marker in view there is no area to ask about, so this delta is left out.
        if (!bounds)
            return;
        const auto &[minimum, maximum] = *bounds;
        parameters["bounds"] =
            NetworkManager::boundsParameter(maximum.lat(), minimum.lat(), maximum.lon(), minimum.lon());
    }
    // The reply is read and dead-reckoned here on the session's queue; the main queue only applies it.
    auto task = network_.request(
        apiURL_, parameters, *session_,
        [manager = weak_from_this(), delta, projection = map_.projection(),
         network = &network_](bool success, std::optional<NetworkManager::Data> data) {
            if (!success || !data || manager.expired())
                return;
            auto records = FlightDataDecoder::positions(*data);
            if (!records)
                return;
            // Spelled out as std::function because deliver() works out its Result from this type;
            // a bare lambda would not match.
            std::function<void(PreparedPositions)> apply = [manager](PreparedPositions positions) {
                if (auto self = manager.lock())
                    self->apply(std::move(positions));
            };
            deliver(manager, std::move(apply),
                    prepare(std::move(*records), delta, network->serverNow(), *projection));
        });
    (delta ? deltaPollDataTask_ : fullPollDataTask_) = std::move(task);
}

std::optional<std::pair<qz::LatLon, qz::LatLon>> PlaneManager::visibleMarkerBounds() const {
    // Starting from infinities lets the first marker set all four limits. Markers at (50, 10) and
    // (60, 20) give those two points as corners; a single marker gives the same point twice.
    constexpr double INF = std::numeric_limits<double>::infinity();
    double minLat = INF, minLon = INF, maxLat = -INF, maxLon = -INF;
    bool any = false;
    for (const auto &marker : map_.markerManager().visibleMarkers()) {
        // Markers scaled down to nothing do not count as seen. Written with a negation, the test
        // also leaves out a scale that is not a number.
        if (!(marker->transform()->scale().x > 0))
            continue;
        const qz::LatLon &coordinate = marker->coordinate();
        minLat = std::min(minLat, coordinate.lat());
        minLon = std::min(minLon, coordinate.lon());
        maxLat = std::max(maxLat, coordinate.lat());
        maxLon = std::max(maxLon, coordinate.lon());
        any = true;
    }
    if (!any)
        return std::nullopt;
    return std::pair(qz::LatLon(minLat, minLon), qz::LatLon(maxLat, maxLon));
}

// Runs off the main queue and without a manager object, so it may use only its arguments.
PlaneManager::PreparedPositions PlaneManager::prepare(std::vector<PositionRecord> records, bool delta,
                                                      double now, const qz::Projection &projection) {
    PreparedPositions prepared{delta, {}};
    prepared.records.reserve(records.size());
    for (PositionRecord &record : records) {
        // Altitudes below zero count as zero. The value stays in feet for the marker's motion;
        // only the coordinate is in metres.
        const double altitude = std::max(record.altitude, 0.0);
        const double vertRate = record.vertRate.value_or(0) * FEET_PER_MINUTE_TO_METRES_PER_SECOND;
        const qz::LatLon coordinate(record.lat, record.lon, altitude * FEET_TO_METRES);
        // A motion made for this one record and then thrown away: it serves to work out the fix up
        // to `now`, and just the fix is kept.
        PlaneMotion motion(coordinate, record.mtime);
        motion.altitude = altitude;
        motion.speed = record.speed;
        motion.heading = record.heading;
        motion.vertRate = vertRate;
        const PlaneFix fix = motion.prepareFix(coordinate, now, record.mtime, projection);
        // The record is moved last, after everything that reads it.
        prepared.records.push_back({std::move(record), altitude, vertRate, fix});
    }
    return prepared;
}

// Gives null for an aircraft without a model code, which apply() then skips. The sleigh needs no
// code, and each use of *record.model below is reached only when it is not the sleigh.
std::shared_ptr<PlaneMarker> PlaneManager::makeMarker(const PreparedRecord &prepared) {
    const PositionRecord &record = prepared.record;
    const bool sleigh = record.dataType == FlightDataDecoder::SLEIGH_DATA_TYPE;
    if (!sleigh && !record.model)
        return nullptr;
    const qz::ModelSet &modelSet = sleigh ? modelSets_.santa : modelSets_.forCode(*record.model);
    const qz::LatLon coordinate(record.lat, record.lon, prepared.altitude * FEET_TO_METRES);
    auto marker = sleigh ? std::make_shared<SantaMarker>(map_, record.dataType, modelSet, record.identifier,
                                                         coordinate, record.mtime, weak_from_this())
                         : std::make_shared<PlaneMarker>(map_, record.dataType, modelSet, record.identifier,
                                                         coordinate, record.mtime, weak_from_this());
    marker->setPitchLocked(!sleigh && PlaneModelTable::kindForCode(*record.model).pitchLocked);
    return marker;
}

// Moves the texts out of the record, so the caller must not read them afterwards. A text missing
// from the record also clears the marker's old one.
void PlaneManager::takeStaticValues(PlaneMarker &marker, PositionRecord &record) {
    marker.flightNo = std::move(record.flightNumber);
    marker.route = std::move(record.route);
    marker.callsign = std::move(record.callsign);
    marker.registration = std::move(record.registration);
    // The flight number is the label; the registration stands in when there is none.
    marker.setLabel(marker.flightNo ? marker.flightNo : marker.registration);
    // The airline is replaced only when the callsign yields a code; otherwise the earlier code
    // stays and still decides the tint.
    if (marker.callsign)
        if (auto code = AirlineColors::airlineCode(*marker.callsign))
            marker.airlineICAO = std::move(code);
    if (marker.airlineICAO)
        if (const auto tint = colors_.tint(*marker.airlineICAO))
            marker.setTintColor(*tint);
}

void PlaneManager::apply(PreparedPositions positions) {
    // Each pass gets a new number, and each marker it touches is stamped with it. Say pass 7 is a
    // full list with A and B while C is also known: C still has an older stamp and is removed.
    ++generation_;
    std::vector<std::shared_ptr<qz::Marker>> added;
    for (PreparedRecord &prepared : positions.records) {
        std::shared_ptr<PlaneMarker> marker;
        bool created = false;
        if (const auto found = markers_.find(prepared.record.identifier); found != markers_.end()) {
            marker = found->second;
        } else {
            // Only the whole world's list brings new aircraft.
            if (positions.delta || !(marker = makeMarker(prepared)))
                continue;
            // Entered at once, so a second record with the same identifier in this list updates
            // the marker instead of making another.
            markers_.emplace(prepared.record.identifier, marker);
            added.push_back(marker);
            created = true;
        }
        // Must come after the lookup and the creation, which still read the record whole.
        if (!positions.delta)
            takeStaticValues(*marker, prepared.record);
        PlaneMotion &motion = marker->motion();
        motion.heading = prepared.record.heading;
        motion.speed = prepared.record.speed;
        motion.vertRate = prepared.vertRate;
        // Anything but the selected aircraft takes the prepared fix directly.
        if (!marker->selected()) {
            motion.altitude = prepared.altitude;
            marker->takeFix(prepared.fix);
        } else {
            // The selected aircraft is moved by its flight path, which carries the same fixes.
            marker->setNeedsStaticValueUpdate(true);
            // A marker made in this very pass sends no requests here. For a known one the flight
            // path is asked for on every poll, the metadata only on full ones.
            if (!created) {
                if (!positions.delta)
                    marker->requestMetadata();
                marker->requestFlightPath();
            }
        }
        marker->lastListedGeneration = generation_;
    }

    // A delta leaves out aircraft beyond its area, so absence from it means nothing and nothing is
    // removed. A full list with no records at all removes every marker.
    if (!positions.delta) {
        std::vector<std::shared_ptr<qz::Marker>> stale;
        for (auto entry = markers_.begin(); entry != markers_.end();) {
            if (entry->second->lastListedGeneration == generation_) {
                ++entry;
                continue;
            }
            stale.push_back(entry->second);
            // erase() returns the next entry, so the loop steps on by itself only for markers that
            // stay. `stale` keeps the erased ones alive until the map has let go of them.
            entry = markers_.erase(entry);
        }
        if (!stale.empty())
            map_.markerManager().removeMarkers(stale, true);
        if (!added.empty())
            map_.markerManager().addMarkers(added);
    }
    map_.markAsDirty(true);
}

NetworkManager::Parameters PlaneManager::aircraftParameters(const PlaneMarker &marker,
                                                            const char *operation) {
    // The identifier is always sent; flight number and callsign only when known.
    NetworkManager::Parameters parameters{{"r", std::string(operation)}, {"adshex", marker.identifier()}};
    if (marker.flightNo)
        parameters["flightno"] = *marker.flightNo;
    if (marker.callsign)
        parameters["callsign"] = *marker.callsign;
    return parameters;
}

// The completion runs on the main queue, and only for a reply that is a JSON object; on failure it
// is not called. No handle is kept, so requests for several aircraft can run side by side.
void PlaneManager::fetchMetadata(const PlaneMarker &marker, std::function<void(nlohmann::json)> completion) {
    network_.request(apiURL_, aircraftParameters(marker, "aircraftMetadata"), *session_,
                     [manager = weak_from_this(), completion = std::move(completion)](
                         bool success, std::optional<NetworkManager::Data> data) {
                         if (!success || !data)
                             return;
                         auto metadata = FlightDataDecoder::metadata(*data);
                         if (metadata && metadata->is_object())
                             deliver(manager, completion, std::move(*metadata));
                     });
}

void PlaneManager::fetchFlightPath(const PlaneMarker &marker,
                                   std::function<void(std::vector<FlightPathPoint>)> completion) {
    // One path request at a time, for whichever aircraft: a new one cancels the one before it.
    cancel(flightPathDataTask_);
    NetworkManager::Parameters parameters = aircraftParameters(marker, "flightpath");
    parameters["type"] = marker.dataType();
    flightPathDataTask_ =
        network_.request(apiURL_, parameters, *session_,
                         [manager = weak_from_this(), completion = std::move(completion)](
                             bool success, std::optional<NetworkManager::Data> data) {
                             if (!success || !data)
                                 return;
                             auto points = FlightDataDecoder::flightPath(*data);
                             // Smoothing happens here on the session's queue, so the main queue
                             // receives finished points.
                             if (points)
                                 deliver(manager, completion, FlightPathSmoother::smooth(std::move(*points)));
                         });
}

} // namespace quorza
