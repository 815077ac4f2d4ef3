/*
 * Drives the location control from a tap to the marker on a map with a fixed position. Taps go in
 * through toggleLocationMarker(), the position arrives through the main queue, and the tests drain
 * that queue by hand to choose when. The outcome shows in the manager's flags and place, in the
 * label manager's list of places and in the camera's animation. One snapshotter serves the whole
 * suite, so state carries over between tests and SetUp() has to bring it back to a hidden marker
 * and no flight.
 */
#include "Labels/LocationManager.h"
#include "Camera/MapCameraLookAtAnimation.h"
#include "Labels/LabelManager.h"
#include "Labels/MapPOI.h"
#include "Map.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/MapSnapshotter.h"
#include "Renderer/GPUMapFixture.h"
#include "Renderer/TextureAtlas.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

const LatLon USER(47.45, 8.56);

// A map whose location service has a fixed position.
class LocationManagerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        MapOptions options;
        options.fixedLocation = USER;
        std::string error;
        snapshotter_ = MapSnapshotter::create(320, 240, error, options);
        ASSERT_TRUE(snapshotter_) << error;
    }
    static void TearDownTestSuite() { snapshotter_.reset(); }
    void SetUp() override {
        // On screen, so that a tap hides it.
        look(USER);
        // An earlier test may have left the marker showing, while the tests count places from an
        // empty list.
        if (location().isShowingLocationMarker())
            toggleAndDeliver();
        // A flight left over here could satisfy a later flight() check for the wrong reason.
        map().camera().setAnimation(nullptr);
    }

    Map &map() { return snapshotter_->map(); }
    LocationManager &location() { return *map().locationManager(); }
    LabelManager &labels() { return *map().labelManager(); }
    void look(const LatLon &target) {
        map().camera().setAnimation(nullptr);
        snapshotter_->setCamera({target, 20, 0, 0});
        // Runs a frame so that the new camera is in effect before the next tap asks whether the
        // marker is on screen.
        map().update(1.0 / 30);
    }
    void toggleAndDeliver() {
        location().toggleLocationMarker();
        // Until the queue is drained the position is not delivered and the marker does not appear.
        MainQueue::shared().drain();
    }
    static std::shared_ptr<MapCameraLookAtAnimation> flight(Map &map) {
        // Null both when nothing is animating and when the animation is of another kind.
        return std::dynamic_pointer_cast<MapCameraLookAtAnimation>(map.camera().animation());
    }

    static inline std::unique_ptr<MapSnapshotter> snapshotter_;
};

TEST_F(LocationManagerTest, ShowingTheLocationAddsItsPlaceAndFliesThereOnce) {
    EXPECT_TRUE(location().authorizedForLocationServices());
    location().toggleLocationMarker();
    ASSERT_TRUE(location().poi()) << "made from the current position at once";
    // The tap only arms the flight. The first delivered update clears this flag, adds the place to
    // the labels and starts the animation.
    EXPECT_TRUE(location().animateToNextLocationUpdate());
    EXPECT_FALSE(location().isShowingLocationMarker());
    EXPECT_TRUE(labels().pois().empty()) << "not before the first update";

    MainQueue::shared().drain();
    EXPECT_TRUE(location().isShowingLocationMarker());
    EXPECT_FALSE(location().animateToNextLocationUpdate());
    ASSERT_EQ(labels().pois().size(), 1u);
    const MapPOI &poi = *labels().pois()[0];
    EXPECT_EQ(&poi, location().poi().get());
    EXPECT_FALSE(poi.title);
    EXPECT_EQ(poi.iconSize, Vector2(14, 14));
    EXPECT_EQ(poi.iconUV, labels().icons()->uv("location-marker"));
    EXPECT_EQ(poi.fontSize, 16);
    EXPECT_EQ(poi.minDistance, 5e8);
    EXPECT_EQ(poi.position, map().projection()->latLonToWorldPosition(USER));
    const auto animation = flight(map());
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->targetTilt(), 45);
    EXPECT_EQ(animation->targetHeightAboveEarth(), 25.512548);

    // On screen: the next tap hides it and keeps the place for later.
    map().update(1.0 / 30);
    toggleAndDeliver();
    EXPECT_FALSE(location().isShowingLocationMarker());
    EXPECT_TRUE(labels().pois().empty());
    EXPECT_TRUE(location().poi());
    EXPECT_FALSE(location().manager()->isUpdatingLocation());
}

TEST_F(LocationManagerTest, ATapWhileTheLocationIsOffScreenFliesThereAndKeepsIt) {
    toggleAndDeliver();
    // About 137 degrees of arc from USER, so the marker is behind the globe and the tap flies to
    // it instead of hiding it.
    look(LatLon(-30, -120));
    // Shows that look() dropped the first tap's flight, so the one found at the end belongs to the
    // second tap.
    ASSERT_FALSE(flight(map()));
    toggleAndDeliver();
    EXPECT_TRUE(location().isShowingLocationMarker());
    EXPECT_EQ(labels().pois().size(), 1u);
    EXPECT_TRUE(flight(map()));
}

TEST_F(LocationManagerTest, AnEmptyUpdateStillFliesWhenAFlightIsPending) {
    location().toggleLocationMarker();
    map().camera().setAnimation(nullptr);
    // Calls the update handler directly with no positions, ahead of the delivery that the tap
    // queued.
    location().locationManager(*location().manager(), std::vector<LatLon>{});
    EXPECT_TRUE(flight(map()));
    EXPECT_TRUE(location().isShowingLocationMarker());
    // Flushes the queued delivery so that it cannot run in a later test.
    MainQueue::shared().drain();
}

TEST_F(LocationManagerTest, ADeniedAuthorisationStopsUpdates) {
    toggleAndDeliver();
    location().locationManager(*location().manager(), LocationAuthorizationStatus::denied);
    EXPECT_FALSE(location().isShowingLocationMarker());
    EXPECT_TRUE(labels().pois().empty());
}

TEST_F(LocationManagerTest, ThePermissionsAlertReachesTheHostOnTheMainQueue) {
    std::vector<LocationPermissionsAlert> shown;
    // The handler captures a local vector by reference, so the queue has to be drained before this
    // test returns.
    location().showPermissionsError(
        "Location Off", "No position is configured.",
        [&shown](const LocationPermissionsAlert &alert) { shown.push_back(alert); });
    EXPECT_TRUE(shown.empty());
    MainQueue::shared().drain();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Location Off");
    EXPECT_EQ(shown[0].message, "No position is configured.");
    using enum LocationPermissionsAlert::Action;
    const std::vector<LocationPermissionsAlert::Button> buttons = {{"Open Settings", openSettings},
                                                                   {"Continue", dismiss}};
    EXPECT_EQ(shown[0].buttons, buttons);
}

class UnconfiguredLocationTest : public GPUMapFixture {};

TEST_F(UnconfiguredLocationTest, WithoutASourceTheControlDoesNothing) {
    LocationManager &location = *map().locationManager();
    EXPECT_FALSE(location.authorizedForLocationServices());
    location.toggleLocationMarker();
    // Gives anything the tap might have queued a chance to run, so the checks below also rule out
    // a late effect.
    MainQueue::shared().drain();
    EXPECT_FALSE(location.isShowingLocationMarker());
    EXPECT_FALSE(location.poi());
    EXPECT_FALSE(map().camera().animation());
}

} // namespace
} // namespace qz
