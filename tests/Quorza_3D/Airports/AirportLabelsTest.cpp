/*
 * Loads a small catalogue into an airport manager, turns its airports into map labels and compares
 * their sizes, icons and distances with fixed values. It then adds the labels to the map's label
 * manager and takes them out again.
 */
#include "Airports/AirportLabels.h"
#include "Airports/AirportManager.h"
#include "HeadlessMapFixture.h"
#include "Labels/LabelManager.h"
#include "Labels/MapPOI.h"
#include "Renderer/TextureAtlas.h"

namespace quorza {
namespace {

class AirportLabelsTest : public HeadlessMapFixture {};

TEST_F(AirportLabelsTest, MajorAirportsGetTheLargerLabelHiddenOnesNone) {
    AirportManager airports(*bundle);
    // Rows: name, city, country, IATA, ICAO, latitude, longitude, major, type, display.
    airports.loadAirports(R"([
      ["Zurich Airport", "Zurich", "Switzerland", "ZRH", "LSZH", "47.4647", "8.54917", "1", "large_airport", "1"],
      ["Bern Airport", "Bern", "Switzerland", "BRN", "LSZB", "46.9141", "7.49715", "0", "medium_airport", "1"],
      ["Hidden Field", null, null, "HID", null, "46", "7", "0", "small_airport", "0"]
    ])");
    const auto pois = AirportLabels::makePOIs(map(), airports);
    // Three airports are loaded, but the one whose display column is "0" gets no label.
    ASSERT_EQ(pois.size(), 2u);
    // The icons are looked up in the map's own atlas, so the expected texture coordinates follow
    // its layout instead of being written out here.
    const qz::TextureAtlas &icons = *map().labelManager()->icons();
    struct Expected {
        const char *title;
        double iconSide, fontSize, floatHeight, minDistance;
        const char *icon;
    };
    // The labels come back with Bern first, although Zurich stands first in the catalogue.
    const Expected expected[] = {{"Bern Airport", 12, 13, 15, 128.7472, "airport-minor"},
                                 {"Zurich Airport", 20, 18, 50, 772.4848, "airport-major"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const qz::MapPOI &poi = *pois[i];
        EXPECT_EQ(poi.title, expected[i].title);
        EXPECT_EQ(poi.iconSize, qz::Vector2(expected[i].iconSide, expected[i].iconSide));
        EXPECT_EQ(poi.iconUV, icons.uv(expected[i].icon));
        EXPECT_EQ(poi.fontSize, expected[i].fontSize);
        EXPECT_EQ(poi.floatHeight, expected[i].floatHeight);
        EXPECT_NEAR(poi.minDistance, expected[i].minDistance, 1e-9);
        // The point itself stays at height zero; the lift above the ground is held apart in
        // floatHeight.
        EXPECT_EQ(poi.coordinate.height(), 0);
    }
    AirportLabels::addTo(map(), airports);
    EXPECT_EQ(map().labelManager()->pois().size(), 2u);
    // The loop walks a copy of the list, since removing labels from the list being walked would
    // upset the iteration.
    for (const auto &poi : std::vector(map().labelManager()->pois()))
        map().labelManager()->remove(poi);
}

} // namespace
} // namespace quorza
