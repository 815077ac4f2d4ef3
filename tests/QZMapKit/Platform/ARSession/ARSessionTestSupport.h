#pragma once

#include "Platform/ARSession/ARCamera.h"
#include "Platform/ARSession/SimulatedTabletop.h"

#include <cmath>

namespace qz::testing {

// The simulated table's marker edge and the camera of the synthetic frames.
inline constexpr double MARKER_SIZE = 0.10;

inline ARCamera syntheticCamera(Vector3 eye, Vector3 target, Vector2 resolution = {640, 480}) {
    ARCamera camera;
    camera.transform = Matrix4::lookAt(eye, target, Vector3::unitY()).inverse();
    camera.imageResolution = resolution;
    camera.intrinsics = ARCamera::intrinsicsForFieldOfView(resolution, 60 * DEG2RAD);
    return camera;
}

// How far apart two camera poses are: metres between the eyes, degrees of the rotation between them.
struct PoseError {
    double metres;
    double degrees;
};

inline PoseError poseError(const Matrix4 &expected, const Matrix4 &actual) {
    const Vector3 a = expected * Vector3::zero();
    const Vector3 b = actual * Vector3::zero();
    const Matrix3 difference = expected.rotation().transpose() * actual.rotation();
    const double cosine = std::clamp((difference.m11 + difference.m22 + difference.m33 - 1) / 2, -1.0, 1.0);
    return {(a - b).length(), std::acos(cosine) * RAD2DEG};
}

} // namespace qz::testing
