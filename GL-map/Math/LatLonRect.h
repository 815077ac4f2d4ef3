#pragma once

namespace qz {

// A latitude/longitude box; its unit (degrees or radians) is the holder's choice.
struct LatLonRect {
    double west = 0;
    double south = 0;
    double east = 0;
    double north = 0;

    constexpr LatLonRect() = default;
    constexpr LatLonRect(double west, double south, double east, double north)
        : west(west), south(south), east(east), north(north) {}

    friend constexpr bool operator==(const LatLonRect &, const LatLonRect &) = default;
};

} // namespace qz
