#pragma once

#include "Math/LatLon.h"

#include <optional>
#include <string>

namespace qz {

// A geocoder's answer: a named place with its country and position.
struct Placemark {
    std::optional<std::string> name;
    // The city or town.
    std::optional<std::string> locality;
    // A part of the city; the offline places have none.
    std::optional<std::string> subLocality;
    std::optional<std::string> country;
    std::optional<LatLon> location;
};

} // namespace qz
