#pragma once

#include "Math/LatLon.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qz {

struct MapOptions;

// Whether the user let the program see their position. Here that is whether a source is configured:
// with one, authorisation is granted when asked for; without one it is denied.
enum class LocationAuthorizationStatus { notDetermined, restricted, denied, authorizedWhenInUse };

class LocationService;

// Told on the main thread of new positions and of authorisation changes.
class LocationServiceDelegate {
public:
    virtual ~LocationServiceDelegate() = default;
    virtual void locationManager(LocationService &manager, const std::vector<LatLon> &didUpdateLocations) = 0;
    virtual void locationManager(LocationService &manager,
                                 LocationAuthorizationStatus didChangeAuthorization) = 0;
};

// The platform's location service: a fixed position or the replay of a GPS log (NMEA), from the map
// options. Updates reach the delegate through the main queue. Main thread only.
class LocationService {
public:
    static constexpr double BEST_ACCURACY = -1;

    // Reads the replay log at once; a log that cannot be read or holds no fix leaves location off
    // (one line in the log).
    explicit LocationService(const MapOptions &options);
    ~LocationService();
    LocationService(const LocationService &) = delete;
    LocationService &operator=(const LocationService &) = delete;

    // Whether any position source is configured.
    bool locationServicesEnabled() const { return !fixes_.empty(); }
    LocationAuthorizationStatus authorizationStatus() const { return status_; }
    // Held weakly in spirit: the delegate owns the service.
    void setDelegate(LocationServiceDelegate *delegate) { delegate_ = delegate; }
    double desiredAccuracy = BEST_ACCURACY;
    // Metres a position must move before it is reported again.
    double distanceFilter = 0;

    // Grants or denies at once; the delegate hears of a change through the main queue.
    void requestWhenInUseAuthorization();
    // Reports the current position through the main queue, then each replayed fix as it comes.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return updating_; }
    // The position now: the fixed one, or the replay's current fix; none without a source.
    std::optional<LatLon> location() const;

    // Moves the replay on by one fix and reports it when it moved far enough (main thread). The
    // replay stays on its last fix.
    void deliverNextFix();

private:
    void report(const LatLon &location);
    void startReplayTimer();
    void stopReplayTimer();

    std::vector<LatLon> fixes_;
    std::size_t current_ = 0;
    double replayInterval_ = 0;
    LocationAuthorizationStatus status_ = LocationAuthorizationStatus::notDetermined;
    LocationServiceDelegate *delegate_ = nullptr;
    bool updating_ = false;
    std::optional<LatLon> lastReported_;

    std::thread timer_;
    std::mutex timerMutex_;
    std::condition_variable timerWake_;
    bool timerStopping_ = false;
    // Expires with the service: main-queue blocks posted for it check it before they run.
    std::shared_ptr<LocationService *> lifetime_ = std::make_shared<LocationService *>(this);
};

} // namespace qz
