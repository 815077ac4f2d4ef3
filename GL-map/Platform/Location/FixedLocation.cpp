/*
 * Turns "LAT,LON" text into a position, whether it is passed in directly or looked up in the
 * settings, so both routes obey the same limits.
 */
#include "Platform/Location/FixedLocation.h"

#include "Platform/UserDefaults.h"

#include <charconv>
#include <cmath>
#include <string>

namespace qz {

namespace {

// The number must fill the whole text apart from outer spaces: " 12.5 " gives 12.5, while "12.5x"
// and "1e2" stop early and give none.
std::optional<double> degrees(std::string_view text, double limit) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The finite check is needed because from_chars also accepts "inf" and "nan", and a NaN would
    // pass the limit comparison.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        std::abs(value) > limit)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<LatLon> FixedLocation::parse(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const auto lat = degrees(text.substr(0, comma), 90);
    const auto lon = degrees(text.substr(comma + 1), 180);
    if (!lat || !lon)
        return std::nullopt;
    return LatLon(*lat, *lon);
}

std::optional<LatLon> FixedLocation::fromDefaults(const UserDefaults &defaults) {
    const auto text = defaults.stringForKey(kDefaultsKey);
    return text ? parse(*text) : std::nullopt;
}

} // namespace qz
