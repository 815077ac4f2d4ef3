#pragma once

#include "FlightPathPoint.h"
#include "PlaneMotion.h"
#include "Renderer/Model/Marker.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz {
class Polyline;
}

namespace quorza {

class PlaneManager;

// The marker of one live aircraft. Between position reports it moves itself by dead reckoning, and
// it blends to each new fix over one second. While selected it carries its flight path and a short
// "estimated" segment from the newest path point to the aircraft, coloured by altitude, and it asks
// its plane manager for the path and the aircraft's metadata.
class PlaneMarker : public qz::Marker, public std::enable_shared_from_this<PlaneMarker> {
public:
    static constexpr const char *FLIGHT_PATH_MESH = "flightPath";
    static constexpr const char *ESTIMATED_SEGMENT_MESH = "flightPathEstimated";

    // `coordinate` and `time` are the first fix (metres, server seconds); the marker is placed by the
    // first applyFix(). `manager` serves its requests and its server clock.
    PlaneMarker(qz::Map &map, std::int64_t dataType, qz::ModelSet modelSet, std::string identifier,
                const qz::LatLon &coordinate, double time, std::weak_ptr<PlaneManager> manager = {});

    std::int64_t dataType() const { return dataType_; }
    PlaneMotion &motion() { return motion_; }
    const PlaneMotion &motion() const { return motion_; }
    const qz::LatLon &lastAccurateCoordinate() const { return motion_.lastAccurateCoordinate; }
    double lastAccurateUpdateTS() const { return motion_.lastAccurateUpdateTS; }
    bool pitchLocked() const { return motion_.pitchLocked; }
    void setPitchLocked(bool locked) { motion_.pitchLocked = locked; }

    qz::LatLon estimatedCoordinate(const qz::LatLon &from, double offset, double heading, double time) const {
        return motion_.estimatedCoordinate(from, offset, heading, time);
    }
    // A new accurate fix; the first one places the aircraft, later ones blend to it.
    void applyFix(const qz::LatLon &coordinate, double now, double fixTime);
    // The same with the work done ahead (PlaneMotion::prepareFix).
    void takeFix(const PlaneFix &fix);

    // Dead reckoning, at the camera's marker frequency (20 Hz while selected); true when moved.
    bool update(bool force) override;
    // Selecting asks for the flight path and metadata; deselecting drops them.
    void setSelected(bool selected) override;

    void requestFlightPath();
    void requestMetadata();
    // Builds the track from a smoothed flight path (newest point first) and shows it; a path of two
    // points or fewer is ignored. The newest point moves the aircraft when it is newer than its fix.
    void flightPathDidLoad(const std::vector<FlightPathPoint> &points, double now);
    void metadataDidLoad(nlohmann::json metadata);
    void showFlightPath(bool show);

    const std::shared_ptr<qz::Polyline> &flightPath() const { return flightPath_; }
    const std::shared_ptr<qz::Polyline> &flightPathEstimatedSegment() const {
        return flightPathEstimatedSegment_;
    }
    const std::optional<nlohmann::json> &metadata() const { return metadata_; }
    bool hasHadInitialMetadataUpdate() const { return hasHadInitialMetadataUpdate_; }
    // The detail panel must refresh its static values; the panel clears it.
    bool needsStaticValueUpdate() const { return needsStaticValueUpdate_; }
    void setNeedsStaticValueUpdate(bool needsUpdate) { needsStaticValueUpdate_ = needsUpdate; }

    std::optional<std::string> flightNo, registration, callsign, airlineICAO, route;
    // The plane manager's count of the last reply that listed this aircraft.
    std::uint64_t lastListedGeneration = 0;

protected:
    // The colour of the track's point `index`, `height` metres up: the altitude ramp.
    virtual qz::Color trackColor(std::size_t index, double height) const;
    // The colour of the estimated segment's end for a track of `count` points or parts.
    virtual qz::Color estimatedSegmentColor(std::size_t count, double height) const;

private:
    PlanePose pose() const;
    void setPose(const PlanePose &pose);
    double serverTimeOffset() const;
    // The segment's colour and the point the aircraft is drawn at.
    void updateEstimatedSegment();

    std::int64_t dataType_;
    PlaneMotion motion_;
    std::weak_ptr<PlaneManager> manager_;
    std::shared_ptr<qz::Polyline> flightPath_;
    std::shared_ptr<qz::Polyline> flightPathEstimatedSegment_;
    std::optional<nlohmann::json> metadata_;
    bool hasHadInitialMetadataUpdate_ = false;
    bool needsStaticValueUpdate_ = true;
};

} // namespace quorza
