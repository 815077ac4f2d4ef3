#pragma once

#include "Math/LatLon.h"
#include "Platform/Location/LocationService.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz {

class Map;
class MapPOI;

// The alert that tells the user why their location cannot be shown, for the host to present: a
// title, a message and two buttons, "Open Settings" (the host's settings) and "Continue" (cancel).
struct LocationPermissionsAlert {
    enum class Action { openSettings, dismiss };
    struct Button {
        std::string title;
        Action action;
        bool operator==(const Button &) const = default;
    };
    std::string title;
    std::string message;
    std::vector<Button> buttons;
};

// The user's position on the map: starts and stops the location service, keeps the user-location
// place (an icon-only label) up to date and flies the camera to it. Main thread only.
class LocationManager : public LocationServiceDelegate {
public:
    // Height and tilt of the flight to the user: 0.5 % of the globe's radius, 45 degrees.
    static constexpr double FLY_TO_HEIGHT = 25.512548;
    static constexpr double FLY_TO_TILT = 45;
    static constexpr double FLY_TO_DURATION = 1;
    static constexpr double DISTANCE_FILTER = 100;

    explicit LocationManager(Map &map);
    ~LocationManager() override;
    LocationManager(const LocationManager &) = delete;
    LocationManager &operator=(const LocationManager &) = delete;

    // False when denied (no source configured), else whether a source is configured.
    bool authorizedForLocationServices();
    // The user's control: shows the location (flying there), or hides it; while it is shown but
    // off screen, flies there instead. Nothing without a configured source.
    void toggleLocationMarker();
    // Builds the alert with the host's texts and hands it to `fromViewController` later on the main
    // queue.
    void showPermissionsError(std::string title, std::string reason,
                              std::function<void(const LocationPermissionsAlert &)> fromViewController);

    bool isShowingLocationMarker() const { return isShowingLocationMarker_; }
    void setShowingLocationMarker(bool showing) { isShowingLocationMarker_ = showing; }
    const std::shared_ptr<MapPOI> &poi() const { return poi_; }
    const LatLon &lastKnownLocation() const { return lastKnownLocation_; }
    bool animateToNextLocationUpdate() const { return animateToNextLocationUpdate_; }
    // None until location updates first start.
    LocationService *manager() const { return manager_.get(); }

    void locationManager(LocationService &manager, const std::vector<LatLon> &didUpdateLocations) override;
    void locationManager(LocationService &manager,
                         LocationAuthorizationStatus didChangeAuthorization) override;

private:
    LocationService &service();
    void startLocationUpdates();
    void stopLocationUpdates();
    void handleLocation(const std::optional<LatLon> &location);
    void animateToLastKnownLocation();

    Map &map_;
    std::shared_ptr<MapPOI> poi_;
    LatLon lastKnownLocation_;
    bool animateToNextLocationUpdate_ = false;
    bool isShowingLocationMarker_ = false;
    std::unique_ptr<LocationService> manager_;
};

} // namespace qz
