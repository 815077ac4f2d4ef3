#pragma once

#include <optional>

namespace qz {

enum class MapType : int { Satellite = 0 };

// The raw-value constructor: none for any value but a known case.
inline std::optional<MapType> mapTypeFromRawValue(int rawValue) {
    if (rawValue == static_cast<int>(MapType::Satellite))
        return MapType::Satellite;
    return std::nullopt;
}

} // namespace qz
