#pragma once

#include "Math/Constants.h"
#include "Math/SIMD.h"
#include "Math/Vector3.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace qz::Math {

inline constexpr double pi = 3.141592653589793;
inline constexpr double halfPi = 1.5707963267948966;
inline constexpr double quarterPi = 0.7853981633974483;
inline constexpr double twoPi = 6.283185307179586;
inline constexpr double degreesPerRadian = 57.29577951308232;
inline constexpr double radiansPerDegree = 0.017453292519943295;

// The bounds take the type of x, so clamp(x, 0, 1) works for a double x.
template <typename T>
constexpr T clamp(const T &x, const std::type_identity_t<T> &lo, const std::type_identity_t<T> &hi) {
    if (x < lo) {
        return lo;
    }
    if (x > hi) {
        return hi;
    }
    return x;
}

constexpr double abs(double x) {
    return x < 0 ? -x : x;
}

constexpr double lerp(double min, double max, double progress) {
    return (max - min) * progress + min;
}

// Remainder in 0...m for either sign of a.
inline double mod(double a, double m) {
    return std::fmod(std::fmod(a, m) + m, m);
}

inline double wrap(double a, double m) {
    const double r = std::fmod(a, m);
    return r < 0 ? r + m : r;
}

// A non-zero multiple of a full turn maps to 2 pi rather than 0.
inline double zeroToTwoPi(double a) {
    const double r = mod(a, twoPi);
    if (std::abs(r) < 1e-14 && std::abs(a) > 1e-14) {
        return twoPi;
    }
    return r;
}

inline double negativePiToPi(double a) {
    const double shifted = a + pi;
    const double r = mod(shifted, twoPi);
    if (std::abs(r) < 1e-14 && std::abs(shifted) > 1e-14) {
        return pi;
    }
    return r - pi;
}

// Absolute test for values near zero, relative test for large ones.
constexpr bool equalsElipson(double a, double b, double eps) {
    const double d = abs(a - b);
    return d <= eps || d <= std::max(abs(a), abs(b)) * eps;
}

struct HighLow {
    float high = 0;
    float low = 0;
};

struct HighLowVector3 {
    Float3 high;
    Float3 low;
};

// high + low carries about 48 bits of the double, enough for relative-to-eye rendering on the GPU.
constexpr HighLow scalarToTwoFloats(double x) {
    const float high = static_cast<float>(x);
    return {high, static_cast<float>(x - static_cast<double>(high))};
}

constexpr HighLowVector3 encodeHighPrecisionVector3(Vector3 v) {
    const HighLow x = scalarToTwoFloats(v.x);
    const HighLow y = scalarToTwoFloats(v.y);
    const HighLow z = scalarToTwoFloats(v.z);
    return {{x.high, y.high, z.high}, {x.low, y.low, z.low}};
}

} // namespace qz::Math
