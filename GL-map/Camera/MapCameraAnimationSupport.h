#pragma once

#include "Math/Quaternion.h"
#include "Math/Vector3.h"

#include <optional>

namespace qz {

class MapCamera;

// Steps shared by the camera animations.
namespace MapCameraAnimationSupport {

// Asks the map for a redraw with rebuilt camera matrices.
void requestFrame(MapCamera &camera);

// The globe point under the viewport centre, from the camera's current matrices.
std::optional<Vector3> centrePick(const MapCamera &camera);

// The turn (applied before the globe rotation) that brings north straight up the screen, from the
// camera's current matrices; the identity when north already points up.
Quaternion northUpCorrection(const MapCamera &camera);

// Shortest turn taking `from` to `to`; the identity when either is the zero vector, which has no
// direction to turn.
Quaternion rotationBetween(const Vector3 &from, const Vector3 &to);

} // namespace MapCameraAnimationSupport

} // namespace qz
