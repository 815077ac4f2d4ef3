/*
 * Blends colours by converting both ends from RGB to hue, saturation and lightness, mixing those
 * linearly and converting back. Ramp lookup finds the two stops around a value and hands their
 * colours to the same blend.
 */
#include "Math/Color.h"

#include "Support/Log.h"

#include <algorithm>
#include <cmath>

namespace qz {

namespace {

struct Hsla {
    double h, s, l, a;
};

// Hue is found in sixths of the wheel and divided by 6 at the end. Pure blue gives (0 - 0) / 1 + 4
// = 4, so h = 2/3.
Hsla toHsla(const Color &c) {
    const double mx = std::max({c.r, c.g, c.b});
    const double mn = std::min({c.r, c.g, c.b});
    const double l = (mx + mn) / 2;
    // Greys have no hue and would divide by zero below; they get hue 0, so a blend from grey to
    // blue passes hue 1/3, green, halfway.
    if (mx == mn) {
        return {0, 0, l, c.a};
    }
    const double d = mx - mn;
    const double s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    double h = 0;
    if (std::abs(c.r - mx) < 1e-4) {
        h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
    } else if (std::abs(c.g - mx) < 1e-4) {
        h = (c.b - c.r) / d + 2;
    } else if (std::abs(c.b - mx) < 1e-4) {
        h = (c.r - c.g) / d + 4;
    }
    return {h / 6, s, l, c.a};
}

double hueToChannel(double p, double q, double x) {
    // The one-third offsets for red and blue can leave 0...1, so the hue wraps once.
    if (x < 0) {
        x += 1;
    }
    if (x > 1) {
        x -= 1;
    }
    if (x < 1.0 / 6) {
        return p + (q - p) * 6 * x;
    }
    if (x < 1.0 / 2) {
        return q;
    }
    if (x < 2.0 / 3) {
        return p + (q - p) * (2.0 / 3 - x) * 6;
    }
    return p;
}

Color fromHsla(const Hsla &c) {
    if (c.s == 0) {
        return {c.l, c.l, c.l, c.a};
    }
    const double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const double p = 2 * c.l - q;
    return {hueToChannel(p, q, c.h + 1.0 / 3), hueToChannel(p, q, c.h), hueToChannel(p, q, c.h - 1.0 / 3),
            c.a};
}

double lerp(double from, double to, double t) {
    return from + (to - from) * t;
}

} // namespace

Color Color::interpolate(const Color &to, double progress) const {
    const Hsla from = toHsla(*this);
    const Hsla end = toHsla(to);
    return fromHsla({lerp(from.h, end.h, progress), lerp(from.s, end.s, progress),
                     lerp(from.l, end.l, progress), lerp(from.a, end.a, progress)});
}

Color Color::fromMap(std::span<const std::pair<double, Color>> ramp, double value) {
    if (ramp.empty()) {
        qzFatalError("Color.fromMap needs at least one stop");
    }
    // Finds the first stop above the value, starting at 1 so that a lower stop exists. With stops
    // 0, 10, 20 and value 15, i = 2 and t = 0.5.
    std::size_t i = 1;
    while (i < ramp.size() && !(value < ramp[i].first)) {
        ++i;
    }
    const auto &lower = ramp[i - 1];
    // Past the last stop both ends are the same stop, so t is infinite and clamps to 1.
    const auto &upper = ramp[std::min(i, ramp.size() - 1)];
    const double t = (value - lower.first) / (upper.first - lower.first);
    // 0/0: the value sits exactly on a stop with no stop beyond it.
    if (std::isnan(t)) {
        return lower.second;
    }
    return lower.second.interpolate(upper.second, std::clamp(t, 0.0, 1.0));
}

} // namespace qz
