/*
 * Helpers that animations call between matrix rebuilds; the picks and turns reflect the camera's
 * last updateMatrices.
 */
#include "Camera/MapCameraAnimationSupport.h"

#include "Camera/MapCamera.h"
#include "Map.h"
#include "Math/Vector2.h"
#include "Math/Vector4.h"

#include <cmath>

namespace qz::MapCameraAnimationSupport {

// Without a map nobody else would trigger the rebuild, so the camera is marked directly.
void requestFrame(MapCamera &camera) {
    if (Map *map = camera.map())
        map->markAsDirty(true);
    else
        camera.setDirtyMatrices(true);
}

std::optional<Vector3> centrePick(const MapCamera &camera) {
    return camera.cartesianAtViewportPoint(Vector2(0.5, 0.5));
}

Quaternion northUpCorrection(const MapCamera &camera) {
    const Vector3 backward = (camera.invModelViewMatrix() * Vector4(0, 0, 1, 0)).xyz().normalized();
    // North pointing right has heading 0, giving phi = -90°: a quarter turn anticlockwise about
    // the viewing direction.
    const double phi = -90 * DEG2RAD - camera.headingNorth();
    return Quaternion(-backward * std::sin(phi / 2), std::cos(phi / 2));
}

Quaternion rotationBetween(const Vector3 &from, const Vector3 &to) {
    if (from.lengthSquared() == 0 || to.lengthSquared() == 0)
        return Quaternion::identity();
    return Quaternion::getRotation(from, to);
}

} // namespace qz::MapCameraAnimationSupport
