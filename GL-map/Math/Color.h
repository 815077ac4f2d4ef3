#pragma once

#include "Math/Constants.h"
#include "Math/SIMD.h"

#include <span>
#include <utility>

namespace qz {

struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;

    constexpr Color() = default;
    constexpr Color(double r, double g, double b, double a) : r(r), g(g), b(b), a(a) {}

    constexpr Float4 simd() const {
        return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a)};
    }

    // Blends in HSL space; the hue goes linearly, not the short way round the colour wheel.
    Color interpolate(const Color &to, double progress) const;

    // The colour at value along a ramp of (stop, colour) sorted by ascending stop; values outside the
    // ramp take the colour of its end. An empty ramp is a caller error.
    static Color fromMap(std::span<const std::pair<double, Color>> ramp, double value);

    friend constexpr bool operator==(const Color &, const Color &) = default;
};

constexpr bool approxEqual(const Color &x, const Color &y) {
    return approxEqual(x.r, y.r) && approxEqual(x.g, y.g) && approxEqual(x.b, y.b) && approxEqual(x.a, y.a);
}

} // namespace qz
