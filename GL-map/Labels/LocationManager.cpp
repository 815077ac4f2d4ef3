/*
 * Shows the user's location as a place on the map and flies the camera to it. Toggling starts the
 * service and arms animateToNextLocationUpdate_; the next update delivered to the delegate adds
 * the place to the labels, starts the flight and clears the flag. Later updates only move that
 * same place, which the label manager shares. Stopping takes it out of the labels but keeps the
 * object for the next start.
 */
#include "Labels/LocationManager.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraLookAtAnimation.h"
#include "Labels/LabelManager.h"
#include "Labels/MapPOI.h"
#include "Map.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Renderer/TextureAtlas.h"
#include "Support/Log.h"

namespace qz {

namespace {
// Channels are 8-bit values divided by 255, so 119 becomes about 0.467.
constexpr Vector4 LOCATION_TEXT_COLOR{119 / 255.0, 207 / 255.0, 236 / 255.0, 1};
constexpr Vector4 LOCATION_OUTLINE_COLOR{23 / 255.0, 23 / 255.0, 23 / 255.0, 1};
constexpr double LOCATION_FONT_SIZE = 16;
constexpr double LOCATION_ICON_SIZE = 14;
// Never out of range.
constexpr double LOCATION_MIN_DISTANCE = 5e8;
} // namespace

LocationManager::LocationManager(Map &map) : map_(map) {}

// The service is the last member declared and so is destroyed first, while the members its
// callbacks use still exist.
LocationManager::~LocationManager() = default;

// Creates the service on first use. It holds a plain pointer to this object as its delegate, which
// stays valid because the manager cannot be copied.
LocationService &LocationManager::service() {
    if (!manager_) {
        manager_ = std::make_unique<LocationService>(map_.options());
        manager_->setDelegate(this);
    }
    return *manager_;
}

// A status other than restricted or denied is not a refusal, so the answer then depends on the
// service being enabled.
bool LocationManager::authorizedForLocationServices() {
    const LocationAuthorizationStatus status = service().authorizationStatus();
    if (status == LocationAuthorizationStatus::restricted || status == LocationAuthorizationStatus::denied)
        return false;
    return service().locationServicesEnabled();
}

void LocationManager::toggleLocationMarker() {
    if (!service().locationServicesEnabled())
        return;
    if (isShowingLocationMarker_ && poi_) {
        const auto &sceneState = map_.camera().sceneState();
        if (!sceneState)
            qzFatalError("LocationManager: the camera has no scene state");
        // The first tap on a location out of sight flies there instead of hiding it.
        if (!sceneState->cullingVolume.isVisible(poi_->boundingSphere())) {
            animateToLastKnownLocation();
            return;
        }
    }
    MainQueue::shared().sync([this] {
        // The flag turns true only when an update arrives, so a tap while still waiting starts the
        // updates again instead of stopping them.
        if (isShowingLocationMarker_)
            stopLocationUpdates();
        else
            startLocationUpdates();
    });
}

void LocationManager::showPermissionsError(
    std::string title, std::string reason,
    std::function<void(const LocationPermissionsAlert &)> fromViewController) {
    using enum LocationPermissionsAlert::Action;
    LocationPermissionsAlert alert{
        std::move(title), std::move(reason), {{"Open Settings", openSettings}, {"Continue", dismiss}}};
    // The alert and the callback are moved into the task because it runs after this function has
    // returned. An empty callback is skipped.
    MainQueue::shared().async([alert = std::move(alert), present = std::move(fromViewController)] {
        if (present)
            present(alert);
    });
}

void LocationManager::startLocationUpdates() {
    LocationService &service = this->service();
    service.desiredAccuracy = LocationService::BEST_ACCURACY;
    service.distanceFilter = DISTANCE_FILTER;
    service.requestWhenInUseAuthorization();
    service.startUpdatingLocation();
    // A location the service already holds prepares the place at once, but it joins the labels
    // only with a delivered update.
    handleLocation(service.location());
    animateToNextLocationUpdate_ = true;
}

void LocationManager::stopLocationUpdates() {
    // Tests manager_ rather than calling service(), so that stopping never creates a service.
    if (manager_)
        manager_->stopUpdatingLocation();
    if (poi_)
        if (LabelManager *labels = map_.labelManager())
            labels->remove(poi_);
    isShowingLocationMarker_ = false;
    // Disarms a start still waiting for its first update, so a late one cannot bring the marker
    // back.
    animateToNextLocationUpdate_ = false;
}

void LocationManager::handleLocation(const std::optional<LatLon> &location) {
    if (!location)
        return;
    lastKnownLocation_ = LatLon(location->lat(), location->lon());
    // Runs for the first location only. The title stays unset, which makes the label icon-only,
    // and a missing label manager is as fatal as a missing icon.
    if (!poi_) {
        const LabelManager *labels = map_.labelManager();
        const auto icon = labels && labels->icons() ? labels->icons()->uv("location-marker") : std::nullopt;
        if (!icon)
            qzFatalError("LocationManager: the icon atlas has no \"location-marker\"");
        poi_ = std::make_shared<MapPOI>(map_, lastKnownLocation_);
        poi_->textColor = LOCATION_TEXT_COLOR;
        poi_->textOutlineColor = LOCATION_OUTLINE_COLOR;
        poi_->fontSize = LOCATION_FONT_SIZE;
        poi_->iconSize = Vector2(LOCATION_ICON_SIZE, LOCATION_ICON_SIZE);
        poi_->iconUV = icon;
        poi_->minDistance = LOCATION_MIN_DISTANCE;
    }
    // Setting the coordinate alone would move neither the label nor the culling sphere, so all
    // three are updated together.
    poi_->coordinate = lastKnownLocation_;
    poi_->position = map_.projection()->latLonToWorldPosition(lastKnownLocation_);
    poi_->boundingSphere_.center = poi_->position;
}

void LocationManager::locationManager(LocationService &, const std::vector<LatLon> &didUpdateLocations) {
    // Takes the last entry of the batch; an empty batch leaves the stored location unchanged.
    handleLocation(didUpdateLocations.empty() ? std::nullopt : std::optional(didUpdateLocations.back()));
    // Without this test each update would add the place again and restart the flight.
    if (!animateToNextLocationUpdate_)
        return;
    if (poi_)
        if (LabelManager *labels = map_.labelManager())
            labels->add(poi_);
    animateToLastKnownLocation();
    animateToNextLocationUpdate_ = false;
    isShowingLocationMarker_ = true;
}

void LocationManager::locationManager(LocationService &, LocationAuthorizationStatus didChangeAuthorization) {
    if (didChangeAuthorization == LocationAuthorizationStatus::restricted ||
        didChangeAuthorization == LocationAuthorizationStatus::denied)
        stopLocationUpdates();
}

void LocationManager::animateToLastKnownLocation() {
    MapCamera &camera = map_.camera();
    // Projected from the stored location rather than read from the place, so it does not depend on
    // poi_.
    const Vector3 target = map_.projection()->latLonToWorldPosition(lastKnownLocation_);
    camera.setAnimation(std::make_shared<MapCameraLookAtAnimation>(camera, target, FLY_TO_TILT, FLY_TO_HEIGHT,
                                                                   FLY_TO_DURATION));
}

} // namespace qz
