#pragma once

#include "Math/LatLon.h"
#include "Platform/Location/Placemark.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// The offline geocoder's data: populated places (name, country, population, position) and the
// countries' outlines, read from the compact file that the build makes. Immutable once read, so
// any thread may ask it.
//
// File layout, little-endian: the 8 bytes MAGIC, u32 VERSION; u32 n, n country names (2-byte ISO
// code, u16 length, UTF-8); u32 n, n country outlines (u16 length, UTF-8 name, u32 rings, each
// ring u32 points of i32 latitude and longitude in 1e-5 degrees); u32 n, n places (u16 length,
// UTF-8 name, u16 index of the country name or NO_COUNTRY, u32 population, i32 latitude and
// longitude in 1e-5 degrees).
class PlaceDatabase {
public:
    static constexpr std::string_view MAGIC = "QZPLACES";
    static constexpr std::uint32_t VERSION = 1;
    static constexpr std::uint16_t NO_COUNTRY = 0xFFFF;
    static constexpr double COORDINATE_SCALE = 1e5;
    // A forward search answers at most this many places, the most populous first.
    static constexpr std::size_t MAX_FORWARD_RESULTS = 10;
    // A reverse lookup names a place only this close, in metres; farther out there is only the country.
    static constexpr double NEAREST_PLACE_MAX_DISTANCE = 100000;

    // None for a file that is not of this layout (wrong magic or version, cut short, counts that
    // run past the end).
    static std::shared_ptr<const PlaceDatabase> read(std::string bytes);
    static std::shared_ptr<const PlaceDatabase> load(const std::filesystem::path &path);

    // Places whose name begins with the text, ignoring case and diacritics, the most populous first.
    // "Name, Country" keeps the places of countries whose name begins with the part after the comma.
    std::vector<Placemark> forwardGeocode(std::string_view address,
                                          std::size_t limit = MAX_FORWARD_RESULTS) const;
    // The nearest place within NEAREST_PLACE_MAX_DISTANCE and the country whose outline holds the
    // position; none when there is neither (the open sea).
    std::optional<Placemark> reverseGeocode(const LatLon &location) const;

    std::size_t placeCount() const { return places_.size(); }

    struct PopulatedPlace {
        Placemark placemark;
        std::uint32_t population;
    };
    // Every place of at least that population, the most populous first.
    std::vector<PopulatedPlace> placesOfPopulation(std::uint32_t minimum) const;

private:
    // Plain degrees: a LatLon per point would cost the start several megabytes of derived fields.
    struct Degrees {
        double lat, lon;
    };
    struct Place {
        // Within bytes_.
        std::string_view name;
        std::uint16_t country;
        std::uint32_t population;
        Degrees location;
    };
    struct CountryOutline {
        std::string_view name;
        std::vector<std::vector<Degrees>> rings;
        double minLat, maxLat, minLon, maxLon;
    };
    // One name of the search index: its folded text in keys_, and the place.
    struct IndexEntry {
        std::uint32_t keyOffset;
        std::uint32_t keyLength;
        std::uint32_t place;
    };

    PlaceDatabase() = default;
    void buildIndex();
    std::string_view key(const IndexEntry &entry) const;
    Placemark placemark(const Place &place) const;
    const CountryOutline *countryAt(const LatLon &location) const;

    // The file as read; names point into it.
    std::string bytes_;
    std::vector<std::string_view> countryNames_;
    std::vector<CountryOutline> countries_;
    std::vector<Place> places_;
    std::string keys_;
    std::vector<IndexEntry> index_;
};

} // namespace qz
