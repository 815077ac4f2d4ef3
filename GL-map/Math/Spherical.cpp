/*
 * Converts a Cartesian vector to radius and angles, giving the zero vector zero angles.
 */
#include "Math/Spherical.h"

#include "Math/Vector3.h"

#include <cmath>

namespace qz {

void Spherical::setFromVector(const Vector3 &v) {
    radius = v.length();
    if (radius == 0) {
        phi = 0;
        theta = 0;
        return;
    }
    theta = std::atan2(v.x, v.z);
    // Rounding can push the ratio past ±1, where acos returns NaN.
    phi = std::acos(std::clamp(v.y / radius, -1.0, 1.0));
}

} // namespace qz
