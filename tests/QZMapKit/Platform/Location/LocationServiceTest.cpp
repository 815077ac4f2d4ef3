/*
 * Tests the location service with no source, with a fixed position and with a replayed NMEA log.
 * Each test builds MapOptions, attaches a Recorder as delegate, asks for authorization and starts
 * updates. Reports pass through the main queue, so the Recorder is checked after a drain. The
 * replay test also shows how the distance filter thins out the fixes that reach the delegate.
 */
#include "Platform/Location/LocationService.h"
#include "MapOptions.h"
#include "Platform/Dispatch/MainQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace qz {
namespace {

// Keeps reports in the order they arrive, so tests can check both how many came and what they
// held.
class Recorder : public LocationServiceDelegate {
public:
    void locationManager(LocationService &, const std::vector<LatLon> &locations) override {
        for (const LatLon &l : locations)
            updates.push_back(l);
    }
    void locationManager(LocationService &, LocationAuthorizationStatus status) override {
        statuses.push_back(status);
    }
    std::vector<LatLon> updates;
    std::vector<LocationAuthorizationStatus> statuses;
};

// Returns the path of a closed, complete file; the caller removes it.
std::filesystem::path writeLog(const std::string &name, const std::string &text) {
    const auto path = std::filesystem::temp_directory_path() / (name + std::to_string(getpid()) + ".nmea");
    std::ofstream(path) << text;
    return path;
}

TEST(LocationServiceTest, WithoutASourceLocationIsDenied) {
    MapOptions options;
    options.locationReplayLog = writeLog("garbage", "not a GPS log\n$GPGGA,0000*00\n");
    // Default options and a log without one usable fix must behave alike: denied from the start,
    // with no status report even after a request.
    for (const MapOptions &o : {MapOptions(), options}) {
        LocationService service(o);
        Recorder recorder;
        service.setDelegate(&recorder);
        EXPECT_FALSE(service.locationServicesEnabled());
        EXPECT_EQ(service.authorizationStatus(), LocationAuthorizationStatus::denied);
        service.requestWhenInUseAuthorization();
        service.startUpdatingLocation();
        MainQueue::shared().drain();
        EXPECT_FALSE(service.isUpdatingLocation());
        EXPECT_FALSE(service.location());
        EXPECT_TRUE(recorder.updates.empty() && recorder.statuses.empty());
    }
    std::filesystem::remove(options.locationReplayLog);
}

TEST(LocationServiceTest, AFixedPositionIsGrantedAndReportedOnTheMainQueue) {
    MapOptions options;
    options.fixedLocation = LatLon(47.45, 8.56);
    LocationService service(options);
    Recorder recorder;
    service.setDelegate(&recorder);
    EXPECT_TRUE(service.locationServicesEnabled());
    // Having a source is not enough: the status stays undetermined until authorization is
    // requested.
    EXPECT_EQ(service.authorizationStatus(), LocationAuthorizationStatus::notDetermined);
    service.requestWhenInUseAuthorization();
    service.startUpdatingLocation();
    EXPECT_TRUE(recorder.updates.empty()) << "not before the main queue runs";
    MainQueue::shared().drain();
    EXPECT_EQ(recorder.statuses, std::vector{LocationAuthorizationStatus::authorizedWhenInUse});
    ASSERT_EQ(recorder.updates.size(), 1u);
    EXPECT_EQ(recorder.updates[0].lat(), 47.45);

    // A report still queued when updates stop is not delivered.
    service.stopUpdatingLocation();
    // This start may queue a report, and the stop that follows comes before the drain. The count
    // therefore stays at the one update from the first run.
    service.startUpdatingLocation();
    service.stopUpdatingLocation();
    MainQueue::shared().drain();
    EXPECT_EQ(recorder.updates.size(), 1u);
}

TEST(LocationServiceTest, AReplayStepsThroughTheLogsFixesAndHoldsTheLast) {
    MapOptions options;
    // Bad lines skipped; the second fix is 20 m from the first, under the distance filter.
    options.locationReplayLog =
        writeLog("replay", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n"
                           "garbage\n"
                           "$GPGGA,123519,4807.048,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*40\n"
                           "$GNGGA,000000,3352.000,S,15112.000,W,2,08,0.9,-12.5,M,,M,,*55\n");
    options.locationReplayInterval = 0;
    LocationService service(options);
    Recorder recorder;
    service.setDelegate(&recorder);
    // In metres. It drops the second fix, whose latitude differs by only 0.010 minutes, while the
    // third lies on another continent.
    service.distanceFilter = 100;
    service.requestWhenInUseAuthorization();
    service.startUpdatingLocation();
    // Steps the replay by hand. Four steps for three usable fixes run past the end of the log,
    // where the last position is held.
    for (int step = 0; step < 4; ++step)
        service.deliverNextFix();
    MainQueue::shared().drain();
    // Two updates are left: the first fix and the third. The small move is filtered out, and
    // holding the last fix adds no report because the distance is zero.
    ASSERT_EQ(recorder.updates.size(), 2u);
    EXPECT_NEAR(recorder.updates[0].lat(), 48 + 7.038 / 60, 1e-9);
    EXPECT_NEAR(recorder.updates[1].lat(), -(33 + 52.0 / 60), 1e-9);
    // The current location is the last fix, 151 degrees 12 minutes west, or -151.2.
    EXPECT_NEAR(service.location()->lon(), -(151 + 12.0 / 60), 1e-9);
    std::filesystem::remove(options.locationReplayLog);
}

} // namespace
} // namespace qz
