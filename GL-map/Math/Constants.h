#pragma once

#include <cstddef>
#include <functional>

namespace qz {

inline constexpr double DEG2RAD = 0.017453292519943295;
inline constexpr double RAD2DEG = 57.29577951308232;

inline constexpr double EARTH_RADIUS_UNSCALED = 6378137.0;
inline constexpr double METER_SCALE = 0.0008;
inline constexpr double EARTH_RADIUS = 5102.5096;

// Tolerance of approxEqual for every math type.
inline constexpr double APPROX_EQUAL_TOLERANCE = 1e-4;

constexpr bool approxEqual(double a, double b) {
    const double d = a - b;
    return (d < 0 ? -d : d) < APPROX_EQUAL_TOLERANCE;
}

// Hash building block for the math types; adding 0.0 folds -0.0 onto 0.0 so that hashing agrees with ==.
inline std::size_t hashCombine(std::size_t seed, double value) noexcept {
    const std::size_t h = std::hash<double>{}(value + 0.0);
    return seed ^ (h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

} // namespace qz
