/*
 * Maps progress to eased values and interpolates numbers and angles, as stateless functions. The
 * plain easing curves expect progress in 0...1 and do not clamp it; the two step functions clamp
 * to their range.
 */
#pragma once

#include <cmath>
#include <numbers>

namespace qz::Easing {

constexpr double quadraticEaseOut(double t) {
    return t * (2 - t);
}

constexpr double quadraticEaseInOut(double t) {
    if (t < 0.5) {
        return 2 * t * t;
    }
    // Meets the first half at t = 0.5, where both formulas give 0.5.
    return (4 - 2 * t) * t - 1;
}

constexpr double quinticEaseOut(double t) {
    const double u = t - 1;
    return u * u * u * u * u + 1;
}

inline double easeInOutSine(double t) {
    return -(std::cos(std::numbers::pi * t) - 1) / 2;
}

constexpr double lerp(double start, double end, double progress) {
    return end * progress + (1 - progress) * start;
}

// Angles in radians; turns the short way round.
inline double lerpAngle(double start, double end, double progress) {
    // Infinite input would keep the loops below from ending. For 3.0 to -3.0, end becomes about
    // 3.28, so the result may lie outside -π...π.
    if (std::isfinite(start) && std::isfinite(end)) {
        while (start > end + std::numbers::pi) {
            end += 2 * std::numbers::pi;
        }
        while (end > start + std::numbers::pi) {
            end -= 2 * std::numbers::pi;
        }
    }
    return end * progress + (1 - progress) * start;
}

constexpr double smoothstep(double start, double end, double progress) {
    const double x = (progress - start) / (end - start);
    if (x < 0) {
        return 0;
    }
    if (x > 1) {
        return 1;
    }
    return x * x * (3 - 2 * x);
}

constexpr double smootherstep(double start, double end, double progress) {
    const double x = (progress - start) / (end - start);
    if (x < 0) {
        return 0;
    }
    if (x > 1) {
        return 1;
    }
    return x * x * x * (x * (6 * x - 15) + 10);
}

} // namespace qz::Easing
