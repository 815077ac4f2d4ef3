/*
 * Moves one aircraft's marker and draws its flight path while it is selected. Each fix passes
 * through motion_ together with a copy of the drawn pose, which setPose() then writes back;
 * update() does the same between fixes, on server time. Selecting sends two requests through the
 * plane manager, whose replies arrive later in flightPathDidLoad() and metadataDidLoad(). A path
 * can carry a newer fix, so the aircraft is moved first and the track and the segment joining it
 * to the aircraft are built after. From then on update() keeps that segment's free end on the
 * aircraft.
 */
#include "PlaneMarker.h"

#include "AR/ARManager.h"
#include "Camera/MapCamera.h"
#include "Map.h"
#include "NetworkManager.h"
#include "PlaneManager.h"
#include "Renderer/Geometry/Polyline.h"
#include "Units.h"

#include <algorithm>

namespace quorza {

namespace {

constexpr float TRACK_LINE_WIDTH = 3;
constexpr double TRACK_CURTAIN_ALPHA = 0.4;
// The selected aircraft moves smoothly however far the camera is.
constexpr double SELECTED_UPDATE_INTERVAL = 0.05;

std::shared_ptr<qz::Polyline> makeTrack(qz::Map &map, std::vector<qz::LatLon> coordinates,
                                        std::vector<qz::Color> colors) {
    // In augmented reality the path lies over the table map.
    const qz::ARManager *ar = map.arActive() ? map.arManager() : nullptr;
    const qz::Projection &projection =
        ar ? static_cast<const qz::Projection &>(ar->projection()) : *map.projection();
    auto track = std::make_shared<qz::Polyline>(map, projection, true);
    track->setCoordinates(std::move(coordinates), std::move(colors));
    track->setExtrusionEnabled(true);
    track->setExtrusionAlpha(TRACK_CURTAIN_ALPHA);
    track->setLineWidth(TRACK_LINE_WIDTH);
    return track;
}

} // namespace

PlaneMarker::PlaneMarker(qz::Map &map, std::int64_t dataType, qz::ModelSet modelSet, std::string identifier,
                         const qz::LatLon &coordinate, double time, std::weak_ptr<PlaneManager> manager)
    : qz::Marker(map, std::move(modelSet), std::move(identifier), coordinate), dataType_(dataType),
      motion_(coordinate, time), manager_(std::move(manager)) {}

PlanePose PlaneMarker::pose() const {
    return {transform()->pos(), yaw(), pitch()};
}

// Seconds the local clock is ahead of the server's; update() subtracts them because fixes are
// timed in server seconds. It is 0 when the manager is gone or was never given, and the local
// clock then counts as server time.
double PlaneMarker::serverTimeOffset() const {
    const auto manager = manager_.lock();
    return manager ? manager->network().serverTimeOffset() : 0;
}

void PlaneMarker::applyFix(const qz::LatLon &coordinate, double now, double fixTime) {
    takeFix(motion_.prepareFix(coordinate, now, fixTime, *map().projection()));
}

void PlaneMarker::takeFix(const PlaneFix &fix) {
    PlanePose drawn = pose();
    motion_.takeFix(fix, drawn);
    setPose(drawn);
}

void PlaneMarker::setPose(const PlanePose &pose) {
    setYaw(pose.yaw);
    setPitch(pose.pitch);
    transform()->setPos(pose.position);
    // Culling tests the sphere: an aircraft out of sight (not updated each frame) must still be
    // found where its fixes put it when the camera turns to it.
    setBoundingSphere({pose.position, boundingSphere().radius});
}

bool PlaneMarker::update(bool force) {
    const qz::MapCamera &camera = map().camera();
    if (!camera.sceneState())
        return false;
    const double now = camera.sceneState()->currentTS - serverTimeOffset();
    const double interval = selected() ? SELECTED_UPDATE_INTERVAL : camera.markerUpdateFrequency();
    bool moved = false;
    // A selected aircraft last stepped at 100.00 is left alone at 100.04 and moved at 100.06;
    // force skips this test.
    if (force || now - motion_.lastEstimationUpdateTS > interval) {
        PlanePose drawn = pose();
        setCoordinate(motion_.step(now, drawn, *map().projection()));
        setPose(drawn);
        setPositionNeedsUpdate(true);
        if (flightPath_)
            updateEstimatedSegment();
        moved = true;
    }
    qz::Marker::update(false);
    return moved;
}

void PlaneMarker::updateEstimatedSegment() {
    if (!flightPathEstimatedSegment_ || flightPath_->coordinates().empty() ||
        flightPath_->coordinates().front().empty())
        return;
    // The path is newest first, so the first point of its first part is the end that stays put.
    // Both ends get the colour of the present height, so the segment changes colour as the
    // aircraft climbs or descends.
    const qz::Color color = estimatedSegmentColor(flightPath_->coordinates().size(), coordinate().height());
    const qz::LatLon current = map().projection()->worldPositionToLatLon(transform()->pos());
    flightPathEstimatedSegment_->setCoordinates({flightPath_->coordinates().front().front(), current},
                                                {color, color});
}

// Heights are in metres and the ramp takes feet: 10,000 m is looked up as about 32,808 ft. The
// index is unused here and serves overrides.
qz::Color PlaneMarker::trackColor(std::size_t, double height) const {
    return altitudeColor(height * METRES_TO_FEET);
}

qz::Color PlaneMarker::estimatedSegmentColor(std::size_t, double height) const {
    return altitudeColor(height * METRES_TO_FEET);
}

void PlaneMarker::setSelected(bool selected) {
    // Comes first so that selected() already holds when the replies arrive: flightPathDidLoad()
    // drops the path of a marker that is not selected.
    qz::Marker::setSelected(selected);
    if (selected) {
        hasHadInitialMetadataUpdate_ = false;
        needsStaticValueUpdate_ = true;
        requestFlightPath();
        requestMetadata();
        return;
    }
    flightPath_.reset();
    flightPathEstimatedSegment_.reset();
    metadata_.reset();
    // Removal goes by mesh name, so it works after the pointers are reset. All markers share the
    // names: deselect the old aircraft before another one's path is shown, or that path is taken
    // away.
    showFlightPath(false);
}

void PlaneMarker::requestFlightPath() {
    // The marker may be gone before the reply arrives, hence the weak pointer. The marker must be
    // owned by a shared_ptr, or the lock fails and the reply is lost.
    if (auto manager = manager_.lock())
        manager->fetchFlightPath(*this, [weak = weak_from_this(),
                                         network = &manager->network()](std::vector<FlightPathPoint> points) {
            if (auto marker = weak.lock())
                marker->flightPathDidLoad(points, network->serverNow());
        });
}

void PlaneMarker::requestMetadata() {
    if (auto manager = manager_.lock())
        manager->fetchMetadata(*this, [weak = weak_from_this()](nlohmann::json metadata) {
            if (auto marker = weak.lock())
                marker->metadataDidLoad(std::move(metadata));
        });
}

void PlaneMarker::flightPathDidLoad(const std::vector<FlightPathPoint> &points, double now) {
    if (!selected() || points.size() <= 2)
        return;
    std::vector<qz::LatLon> coordinates;
    std::vector<qz::Color> colors;
    coordinates.reserve(points.size());
    colors.reserve(points.size());
    for (const FlightPathPoint &point : points) {
        qz::LatLon coordinate = point.coordinate;
        // The colour comes from the reported height, before the clamp below raises low points.
        // colors.size() is this point's index, as its colour is not in yet: 0 for the newest.
        colors.push_back(trackColor(colors.size(), coordinate.height()));
        coordinate.setHeight(std::max(coordinate.height(), PlaneMotion::MINIMUM_HEIGHT));
        coordinates.push_back(coordinate);
    }

    // The selected aircraft is left out of the position polls: its newest path point moves it.
    const FlightPathPoint &newest = points.front();
    // A point as old as the last fix or older changes nothing. Values that a newer point lacks
    // keep what motion_ already had.
    if (newest.ts > motion_.lastAccurateUpdateTS) {
        if (newest.speed)
            motion_.speed = newest.speed;
        if (newest.heading) {
            motion_.heading = newest.heading;
            setYaw(*newest.heading * qz::DEG2RAD);
        }
        if (newest.altitude)
            motion_.altitude = newest.altitude;
        if (newest.vertRate)
            motion_.vertRate = *newest.vertRate * FEET_PER_MINUTE_TO_METRES_PER_SECOND;
        applyFix(newest.coordinate, now, newest.ts);
    }
    needsStaticValueUpdate_ = true;

    flightPath_ = makeTrack(map(), coordinates, colors);
    // Read after applyFix(), which may have moved the aircraft. While a blend runs this is the
    // drawn point, which can differ from the newest fix.
    const qz::LatLon current = map().projection()->worldPositionToLatLon(transform()->pos());
    const qz::Color color = estimatedSegmentColor(coordinates.size(), coordinates.front().height());
    flightPathEstimatedSegment_ = makeTrack(map(), {coordinates.front(), current}, {colors.front(), color});
    showFlightPath(true);
}

void PlaneMarker::metadataDidLoad(nlohmann::json metadata) {
    metadata_ = std::move(metadata);
    needsStaticValueUpdate_ = true;
    hasHadInitialMetadataUpdate_ = true;
}

void PlaneMarker::showFlightPath(bool show) {
    if (!show) {
        map().removePersistentMesh(ESTIMATED_SEGMENT_MESH);
        map().removePersistentMesh(FLIGHT_PATH_MESH);
        return;
    }
    if (!flightPath_)
        return;
    map().addPersistentMesh(ESTIMATED_SEGMENT_MESH, flightPathEstimatedSegment_);
    map().addPersistentMesh(FLIGHT_PATH_MESH, flightPath_);
}

} // namespace quorza
