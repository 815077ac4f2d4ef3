/*
 * Builds a places file in memory for the geocoding tests, byte by byte in the order the reader
 * expects: magic, version, countries, outlines, places. Small lambdas append numbers,
 * length-prefixed text, points and rings to one string. The tests depend on the exact names,
 * populations and coordinates here, and the damage test also on the offsets of the first fields.
 */
#pragma once

#include "Platform/Location/PlaceDatabase.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qz {

// A small places file: Switzerland as a box with a hole (as a lake would be), Brazil without an
// outline, and a handful of places.
inline std::string placeDatabaseFixture() {
    std::string bytes(PlaceDatabase::MAGIC);
    // Writes the value's own bytes, so the argument's type sets the field width; the casts at the
    // calls are part of the format.
    const auto put = [&bytes](auto value) {
        bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
    };
    const auto text = [&](const std::string &value) {
        // The length counts bytes, not letters, so an accented letter in UTF-8 counts as two.
        put(std::uint16_t(value.size()));
        bytes += value;
    };
    const auto point = [&](double lat, double lon) {
        put(std::int32_t(std::lround(lat * PlaceDatabase::COORDINATE_SCALE)));
        put(std::int32_t(std::lround(lon * PlaceDatabase::COORDINATE_SCALE)));
    };
    const auto ring = [&](double south, double west, double north, double east) {
        // Four corners; the first is not repeated to close the ring.
        put(std::uint32_t(4));
        point(south, west);
        point(south, east);
        point(north, east);
        point(north, west);
    };
    put(PlaceDatabase::VERSION);

    put(std::uint32_t(2));
    bytes += "CH";
    text("Switzerland");
    bytes += "BR";
    text("Brazil");

    put(std::uint32_t(1));
    text("Switzerland");
    put(std::uint32_t(2));
    ring(45.8, 5.9, 47.8, 10.5);
    // Lies wholly inside the ring before it, which makes it the hole.
    ring(46.0, 6.0, 46.2, 6.3);

    struct Place {
        const char *name;
        // Index into the country table above: 0 is Switzerland and 1 is Brazil.
        std::uint16_t country;
        std::uint32_t population;
        double lat, lon;
    };
    const Place places[] = {
        {"Zug", 0, 23435, 47.17242, 8.51745},
        {"Zürich", 0, 341730, 47.36667, 8.55},
        {"São Paulo", 1, 10021295, -23.5475, -46.63611},
        {"Sao Pedro", 1, 28000, -22.54, -47.91},
        {"Nowhere", PlaceDatabase::NO_COUNTRY, 1000, 0.5, -30.5},
    };
    put(std::uint32_t(std::size(places)));
    for (const auto &place : places) {
        text(place.name);
        put(place.country);
        put(place.population);
        point(place.lat, place.lon);
    }
    return bytes;
}

} // namespace qz
