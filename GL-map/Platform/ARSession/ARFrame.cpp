/*
 * Casts a ray from the camera through an image point and intersects it with the plane anchors of
 * the frame. The camera supplies the ray in world space, and each plane is tested in its own
 * space, giving at most one result per plane. Without a tracked pose or a valid image size the
 * result is empty.
 */
#include "Platform/ARSession/ARFrame.h"

#include "Platform/ARSession/ARPlaneAnchor.h"

#include <algorithm>
#include <cmath>

namespace qz {

std::vector<ARHitTestResult> ARFrame::hitTest(Vector2 point, ARHitTestResultType types) const {
    std::vector<ARHitTestResult> results;
    if (camera.trackingState == ARTrackingState::notAvailable || camera.imageResolution.x <= 0 ||
        camera.imageResolution.y <= 0) {
        return results;
    }
    const Vector3 origin = camera.transform * Vector3::zero();
    const Vector3 direction = camera.rayDirection(point);
    for (const auto &anchor : anchors) {
        const auto *plane = dynamic_cast<const ARPlaneAnchor *>(anchor.get());
        if (!plane) {
            continue;
        }
        // Work in the plane's space, where the plane is y = 0.
        const Matrix4 worldToPlane = plane->transform().inverse();
        const Vector3 localOrigin = worldToPlane * origin;
        // Rotation only, so the direction stays unit length for a rigid anchor transform and the
        // distance below is in metres.
        const Vector3 localDirection = worldToPlane.rotation() * direction;
        // A ray nearly parallel to the plane has no usable intersection, and the division would
        // blow up.
        if (std::abs(localDirection.y) < 1e-9) {
            continue;
        }
        // Solves y = 0 along the ray: starting 1.2 above the plane with a y direction of -0.6, the
        // hit is 2 away. Zero or negative means at or behind the camera.
        const double distance = -localOrigin.y / localDirection.y;
        if (distance <= 0) {
            continue;
        }
        const Vector3 hit = localOrigin + localDirection * distance;
        const Vector3 fromCenter = hit - plane->center();
        const bool withinExtent = std::abs(fromCenter.x) <= plane->extent().x / 2 &&
                                  std::abs(fromCenter.z) <= plane->extent().z / 2;
        ARHitTestResultType type;
        // The bounded type wins when both are requested. A hit outside the extent can still count
        // as existingPlane, but is dropped if only the bounded type was asked for.
        if (withinExtent && (types & ARHitTestResultType::existingPlaneUsingExtent)) {
            type = ARHitTestResultType::existingPlaneUsingExtent;
        } else if (types & ARHitTestResultType::existingPlane) {
            type = ARHitTestResultType::existingPlane;
        } else {
            continue;
        }
        const Matrix4 local = Matrix4::fromTranslation(hit);
        results.push_back({type, distance, local, plane->transform() * local, anchor});
    }
    std::sort(results.begin(), results.end(),
              [](const ARHitTestResult &a, const ARHitTestResult &b) { return a.distance < b.distance; });
    return results;
}

} // namespace qz
