// The geocoder over the places file that the build makes from the real GeoNames and Natural Earth data.

#include "Platform/Location/PlaceDatabase.h"

#include <gtest/gtest.h>

namespace quorza {
namespace {

// The database is loaded on the first call and shared by the tests in this process. Loading can
// yield null, so each test asserts the pointer before using it.
const std::shared_ptr<const qz::PlaceDatabase> &realPlaces() {
    static const auto places =
        qz::PlaceDatabase::load(std::filesystem::path(QZ_APP_RESOURCES) / "places.bin");
    return places;
}

TEST(PlacesResourceTest, ForwardFindsTheBigCitiesFirst) {
    ASSERT_TRUE(realPlaces());
    EXPECT_GT(realPlaces()->placeCount(), 130000u);
    struct Case {
        const char *address;
        const char *name;
        const char *country;
    };
    // Accents and case in the typed address make no difference, but the name returned keeps its
    // accents. "paris, united" shows that text after the comma narrows the choice by country, and
    // that the start of the country's name is enough.
    const Case cases[] = {
        {"Zürich", "Zürich", "Switzerland"},
        {"zurich", "Zürich", "Switzerland"},
        {"São Paulo", "São Paulo", "Brazil"},
        {"sao paulo", "São Paulo", "Brazil"},
        {"london", "London", "United Kingdom"},
        {"paris, united", "Paris", "United States"},
        {"tokyo", "Tokyo", "Japan"},
    };
    for (const auto &c : cases) {
        const auto placemarks = realPlaces()->forwardGeocode(c.address);
        ASSERT_FALSE(placemarks.empty()) << c.address;
        // Only the first placemark counts here; further matches may follow it.
        EXPECT_EQ(placemarks[0].locality, c.name) << c.address;
        EXPECT_EQ(placemarks[0].country, c.country) << c.address;
    }
}

TEST(PlacesResourceTest, ReverseNamesTheCountryUnderneath) {
    ASSERT_TRUE(realPlaces());
    struct Case {
        qz::LatLon location;
        const char *country;
    };
    // Country names differ between the two directions: reverse geocoding gives "United States of
    // America", where the forward search gives "United States".
    const Case cases[] = {
        {qz::LatLon(46.56, 8.56), "Switzerland"}, // the Alps, near the Gotthard
        {qz::LatLon(47.37, 8.54), "Switzerland"},
        {qz::LatLon(-23.55, -46.63), "Brazil"},
        {qz::LatLon(39.0, -98.0), "United States of America"},
        {qz::LatLon(-25, 134), "Australia"},
    };
    for (const auto &c : cases) {
        const auto placemark = realPlaces()->reverseGeocode(c.location);
        ASSERT_TRUE(placemark) << c.country;
        EXPECT_EQ(placemark->country, c.country);
        EXPECT_TRUE(placemark->name);
    }
    const auto zurich = realPlaces()->reverseGeocode(qz::LatLon(47.37, 8.54));
    ASSERT_TRUE(zurich);
    // The locality is optional, so a missing one becomes an empty string and fails the check. Only
    // the start is compared, which leaves room for a longer name such as that of a city district.
    EXPECT_TRUE(zurich->locality.value_or("").starts_with("Zürich")) << zurich->locality.value_or("");
}

} // namespace
} // namespace quorza
