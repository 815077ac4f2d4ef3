/*
 * Tests the place database on the shared fixture: looking up places by name, finding the place and
 * country around a position, and refusing damaged files. Reading yields either a database or
 * nothing, so each lookup test first asserts that the read worked. Forward results are compared by
 * name and order, while reverse results are compared by locality and country, each of which may be
 * absent.
 */
#include "Platform/Location/PlaceDatabase.h"
#include "Platform/Location/PlaceDatabaseFixture.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

std::vector<std::string> names(const std::vector<Placemark> &placemarks) {
    std::vector<std::string> result;
    // A placemark without a name shows up as "?" rather than vanishing from the comparison.
    for (const auto &placemark : placemarks)
        result.push_back(placemark.name.value_or("?"));
    return result;
}

TEST(PlaceDatabaseTest, ForwardMatchesPrefixesIgnoringCaseAndDiacritics) {
    const auto places = PlaceDatabase::read(placeDatabaseFixture());
    ASSERT_TRUE(places);
    struct Case {
        std::string_view address;
        std::vector<std::string> names;
    };
    // The part before the comma is matched against place names and the part after it against the
    // country, both as prefixes: "zu, switz" finds both Swiss places and "zu, Brazil" none. An
    // address with nothing before the comma matches nothing.
    const Case cases[] = {
        {"Zürich", {"Zürich"}},
        {"zurich", {"Zürich"}},
        {"ZU", {"Zürich", "Zug"}}, // the more populous first
        {"são paulo", {"São Paulo"}},
        {"Sao P", {"São Paulo", "Sao Pedro"}},
        {"  zug  ", {"Zug"}},
        {"zu, switz", {"Zürich", "Zug"}},
        {"zu, Brazil", {}},
        {"sao, BRAZIL", {"São Paulo", "Sao Pedro"}},
        {"urich", {}}, // prefixes only
        {"Zürichsee", {}},
        {"", {}},
        {"   ", {}},
        {",", {}},
        {"🙂", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names(places->forwardGeocode(c.address)), c.names) << c.address;

    // The limit keeps the head of the ranking: Zürich with 341730 people, not Zug with 23435.
    EXPECT_EQ(names(places->forwardGeocode("zu", 1)), std::vector<std::string>{"Zürich"});
    const auto zurich = places->forwardGeocode("zurich").at(0);
    EXPECT_EQ(zurich.locality, "Zürich");
    EXPECT_EQ(zurich.country, "Switzerland");
    ASSERT_TRUE(zurich.location);
    // Coordinates are stored as scaled integers, so they are compared with a tolerance.
    EXPECT_NEAR(zurich.location->lat(), 47.36667, 1e-5);
    EXPECT_NEAR(zurich.location->lon(), 8.55, 1e-5);
}

TEST(PlaceDatabaseTest, ReverseFindsTheNearestPlaceAndTheCountryAround) {
    const auto places = PlaceDatabase::read(placeDatabaseFixture());
    ASSERT_TRUE(places);
    struct Case {
        LatLon location;
        std::optional<std::string> locality;
        std::optional<std::string> country;
    };
    // Locality and country are found separately. At 46.5, 10.4 the outline still gives Switzerland
    // though no place is near, whereas near São Paulo the country comes from the place. The point
    // 46.1, 6.1 falls in the hole (46.0 to 46.2 north, 6.0 to 6.3 east) and has neither.
    const Case cases[] = {
        {LatLon(47.2, 8.5), "Zug", "Switzerland"},         {LatLon(47.4, 8.6), "Zürich", "Switzerland"},
        {LatLon(46.5, 10.4), std::nullopt, "Switzerland"}, // over 100 km from any place
        {LatLon(46.1, 6.1), std::nullopt, std::nullopt},   // in the hole
        {LatLon(-23.6, -46.7), "São Paulo", "Brazil"},     // no outline: the place's country
        {LatLon(0.4, -30.4), "Nowhere", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto placemark = places->reverseGeocode(c.location);
        // A placemark is expected as soon as either part is known.
        ASSERT_EQ(placemark.has_value(), c.locality || c.country)
            << c.location.lat() << "," << c.location.lon();
        if (!placemark)
            continue;
        EXPECT_EQ(placemark->locality, c.locality);
        EXPECT_EQ(placemark->country, c.country);
        // Set even where only the country was found.
        EXPECT_TRUE(placemark->name);
        EXPECT_TRUE(placemark->location);
    }
    EXPECT_FALSE(places->reverseGeocode(LatLon(-40, -20))); // the open sea
}

TEST(PlaceDatabaseTest, MalformedFilesReadAsNothing) {
    const std::string good = placeDatabaseFixture();
    // Every cut of the file falls short somewhere.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_FALSE(PlaceDatabase::read(good.substr(0, length))) << length;

    std::string wrongVersion = good;
    // The version directly follows the magic, so this changes its first byte.
    wrongVersion[PlaceDatabase::MAGIC.size()] = 9;
    EXPECT_FALSE(PlaceDatabase::read(wrongVersion));
    std::string hugeCount = good;
    // Skips the four-byte version to reach the country count. On a little-endian machine these
    // bytes read as 2147483647, far more entries than the file has bytes for, and the read must
    // fail on that.
    hugeCount.replace(PlaceDatabase::MAGIC.size() + 4, 4, "\xFF\xFF\xFF\x7F");
    EXPECT_FALSE(PlaceDatabase::read(hugeCount));
    EXPECT_FALSE(PlaceDatabase::load("/nonexistent/places.bin"));
}

} // namespace
} // namespace qz
