#pragma once

#include <algorithm>
#include <numbers>

namespace qz {

struct Vector3;

// Polar angle phi from +Y, azimuth theta from +Z towards +X.
struct Spherical {
    double radius = 1;
    double phi = 0;
    double theta = 0;

    constexpr Spherical() = default;
    constexpr Spherical(double phi, double theta, double radius = 1)
        : radius(radius), phi(phi), theta(theta) {}

    // Inverse of Vector3::fromSpherical.
    void setFromVector(const Vector3 &v);

    // Keeps phi off the poles, where theta is undefined.
    constexpr void makeSafe() { phi = std::clamp(phi, 1e-6, std::numbers::pi - 1e-6); }

    friend constexpr bool operator==(const Spherical &, const Spherical &) = default;
};

} // namespace qz
