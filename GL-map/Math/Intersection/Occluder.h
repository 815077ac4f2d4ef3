#pragma once

#include "Math/Vector3.h"

#include <optional>

namespace qz {

// A sphere (the globe) that hides what lies behind its horizon as seen from the camera.
struct Occluder {
    Vector3 position;
    double radius = 0;
    // None when the camera is inside the sphere; the plane vectors are then zero.
    std::optional<double> horizonDistance;
    Vector3 horizonPlaneNormal;
    Vector3 horizonPlanePosition;
    Vector3 cameraPosition;

    Occluder() = default;
    Occluder(const Vector3 &position, double radius, const Vector3 &cameraPosition);
};

} // namespace qz
