/*
 * Passes each kind of search result to SearchResultChooser::choose() and checks what it does to a
 * headless map. Airports and places start a tilted orbit animation around their position, while an
 * aircraft becomes the selected marker with the camera straight above it. The return value tells
 * whether there was anything to go to: a place without a position or an aircraft that is gone
 * gives false.
 */
#include "Search View/SearchResultChooser.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraOrbitAnimation.h"
#include "HeadlessMapFixture.h"
#include "Math/GlobeProjection.h"
#include "PlaneMarker.h"
#include "Renderer/Model/MarkerManager.h"

namespace quorza {
namespace {

class SearchResultChooserTest : public HeadlessMapFixture {
protected:
    // The selection and the animation are cleared while the map still exists, before the base
    // class tears its own state down.
    void TearDown() override {
        map().setSelectedMarker(nullptr);
        map().camera().setAnimation(nullptr);
        HeadlessMapFixture::TearDown();
    }
};

TEST_F(SearchResultChooserTest, AirportsAndPlacesAreCircledFromLowAndTilted) {
    const qz::LatLon heathrow(51.4706, -0.461941, 0);
    struct Case {
        const char *name;
        SearchObject object;
        std::optional<qz::LatLon> target;
    };
    // The airport is built at Airport::POSITION_HEIGHT, but its orbit is expected to aim at height
    // 0, on the ground below.
    const Case cases[] = {
        {"airport",
         std::make_shared<Airport>("London Heathrow Airport", "London", "United Kingdom", "EGLL", "LHR",
                                   qz::LatLon(51.4706, -0.461941, Airport::POSITION_HEIGHT)),
         heathrow},
        {"place", qz::Placemark{"Zürich", "Zürich", std::nullopt, "Switzerland", qz::LatLon(47.37, 8.54, 0)},
         qz::LatLon(47.37, 8.54, 0)},
        {"place without a position",
         qz::Placemark{"Atlantis", "Atlantis", std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
    };
    for (const Case &c : cases) {
        // Without this, the orbit left by the previous case would still be found when a place has
        // no position.
        map().camera().setAnimation(nullptr);
        EXPECT_EQ(SearchResultChooser::choose(map(), c.object), c.target.has_value()) << c.name;
        auto orbit = std::dynamic_pointer_cast<qz::MapCameraOrbitAnimation>(map().camera().animation());
        ASSERT_EQ(orbit != nullptr, c.target.has_value()) << c.name;
        if (!orbit)
            continue;
        EXPECT_TRUE(approxEqual(orbit->targetPoint(), map().projection()->latLonToWorldPosition(*c.target)))
            << c.name;
        EXPECT_EQ(orbit->targetTilt(), SearchResultChooser::ORBIT_TILT) << c.name;
        EXPECT_NEAR(map().camera().heightAboveEarth(), 0.0045 * qz::EARTH_RADIUS, 1e-6) << c.name;
    }
}

TEST_F(SearchResultChooserTest, AnAircraftIsSelectedAndSeenFromAbove) {
    const double now = 1'800'000'000;
    auto marker =
        std::make_shared<PlaneMarker>(map(), 1, qz::ModelSet(), "4007f1", qz::LatLon(50, 8, 9144), now);
    map().markerManager().addMarkers({marker});
    // A tilted start shows that choosing an aircraft resets the tilt to 0.
    map().camera().setTilt(30);
    SearchableFlight flight{"4007f1", "BA117", "BAW117", "G-XLEA", "LHR-JFK", marker};

    EXPECT_TRUE(SearchResultChooser::choose(map(), flight));
    EXPECT_EQ(map().selectedMarker(), marker);
    EXPECT_EQ(map().camera().tilt(), 0);
    // The camera stands 250 above the aircraft's scaled height, not above the ground.
    EXPECT_NEAR(map().camera().heightAboveEarth(), marker->coordinate().scaledHeight() + 250, 1e-6);
    // The matrices are brought up to date before the camera's position is read back from it.
    map().camera().updateMatrices();
    const qz::LatLon centre = map().camera().cartographicPosition();
    EXPECT_NEAR(centre.lat(), marker->coordinate().lat(), 0.01);
    EXPECT_NEAR(centre.lon(), marker->coordinate().lon(), 0.01);

    // An aircraft that has left the feed since it was found changes nothing.
    map().setSelectedMarker(nullptr);
    // Removing the marker from the map isn't enough to make the aircraft disappear: the test's own
    // shared pointer keeps it alive until the reset below. The selection was cleared first, so the
    // final check can tell that choose() selected nothing.
    map().markerManager().removeMarkers({marker}, true);
    marker.reset();
    EXPECT_FALSE(SearchResultChooser::choose(map(), flight));
    EXPECT_EQ(map().selectedMarker(), nullptr);
}

} // namespace
} // namespace quorza
