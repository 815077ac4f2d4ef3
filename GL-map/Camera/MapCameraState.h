#pragma once

#include "Math/Matrix4.h"
#include "Math/Transform.h"
#include "Math/Vector3.h"

#include <memory>

namespace qz {

// A copy of the camera's view, to save and restore it.
struct MapCameraState {
    std::shared_ptr<Transform> transform;
    Vector3 eye;
    double frustumNear = 0;
    double frustumFar = 0;
    Matrix4 projectionMatrix = Matrix4::identity();
    Matrix4 viewMatrix = Matrix4::identity();
    Matrix4 modelMatrix = Matrix4::identity();
    double heightAboveEarth = 0;
    double tilt = 0;
};

} // namespace qz
