#pragma once

#include "Math/LatLon.h"

#include <optional>
#include <string_view>

namespace qz {

class UserDefaults;

// A fixed user position, given as "LAT,LON" in degrees: from the command line (`--location`) or
// from the settings. Location is off unless one is configured.
class FixedLocation {
public:
    static constexpr std::string_view kDefaultsKey = "FixedLocation";

    // None unless both numbers are finite and within ±90 and ±180.
    static std::optional<LatLon> parse(std::string_view text);
    // The settings' position; none when the key is missing or malformed (location not configured).
    static std::optional<LatLon> fromDefaults(const UserDefaults &defaults);
};

} // namespace qz
