/*
 * Relates world points, captured-image pixels and viewport points for one camera frame, and words
 * the tracking state for the screen. Drawing and point projection share aspectFillScale(), so
 * rendered content and projected points line up with the cropped camera image. rayDirection() goes
 * the opposite way, from an image point back into the world.
 */
#include "Platform/ARSession/ARCamera.h"

#include <algorithm>
#include <cmath>

namespace qz {

std::string_view trackingStateDescription(ARTrackingState state, ARTrackingStateReason reason) {
    switch (state) {
    case ARTrackingState::notAvailable:
        return "The camera is not available";
    case ARTrackingState::normal:
        return "Tracking";
    case ARTrackingState::limited:
        break;
    }
    switch (reason) {
    case ARTrackingStateReason::excessiveMotion:
        return "Move the camera more slowly";
    case ARTrackingStateReason::insufficientFeatures:
        return "Point the camera at a surface with more detail";
    case ARTrackingStateReason::relocalizing:
        return "Finding the table again";
    case ARTrackingStateReason::markerNotVisible:
        return "Point the camera at the printed marker";
    case ARTrackingStateReason::markerAtGrazingAngle:
        return "Look at the marker more from above";
    case ARTrackingStateReason::none:
    case ARTrackingStateReason::initializing:
        break;
    }
    return "Move the camera slowly over the table";
}

Matrix3 ARCamera::intrinsicsForFieldOfView(Vector2 imageResolution, double horizontalFieldOfView) {
    // Half the width over the tangent of half the angle: 640 pixels at 90 degrees gives a focal
    // length of 320.
    const double focal = imageResolution.x / 2 / std::tan(horizontalFieldOfView / 2);
    return {focal, 0, 0, 0, focal, 0, imageResolution.x / 2, imageResolution.y / 2, 1};
}

Vector2 ARCamera::aspectFillScale(Vector2 viewportSize) const {
    // The larger ratio makes the image cover both axes. A 1600 x 1200 image in an 800 x 800
    // viewport gets s = 2/3 and a result of (1.333, 1), so only the width is cropped.
    const double s = std::max(viewportSize.x / imageResolution.x, viewportSize.y / imageResolution.y);
    return {imageResolution.x * s / viewportSize.x, imageResolution.y * s / viewportSize.y};
}

Matrix3 ARCamera::displayTransform(Vector2 viewportSize) const {
    const Vector2 scale = aspectFillScale(viewportSize);
    // Read from right to left: move the image centre to the origin, scale, move it back. With a
    // scale of 1.333 in x, image x from 0.125 to 0.875 fills the viewport.
    return Matrix3::fromTranslation({0.5, 0.5}) * Matrix3::fromScale(scale) *
           Matrix3::fromTranslation({-0.5, -0.5});
}

Matrix4 ARCamera::projectionMatrix(Vector2 viewportSize, double zNear, double zFar) const {
    const Vector2 scale = aspectFillScale(viewportSize);
    const double w = imageResolution.x;
    const double h = imageResolution.y;
    Matrix4 m;
    m.m11 = scale.x * 2 * intrinsics.m11 / w;
    // This and m32 shift the picture for an off-centre principal point; both are 0 when it lies in
    // the middle. Their signs differ because image y runs down while clip y runs up.
    m.m31 = scale.x * (1 - 2 * intrinsics.m31 / w);
    m.m22 = scale.y * 2 * intrinsics.m22 / h;
    m.m32 = scale.y * (2 * intrinsics.m32 / h - 1);
    m.m33 = -(zNear + zFar) / (zFar - zNear);
    // Makes clip w the distance in front of the camera, since visible points have negative z.
    m.m34 = -1;
    m.m43 = -2 * zFar * zNear / (zFar - zNear);
    return m;
}

std::optional<Vector2> ARCamera::projectPoint(Vector3 point, Vector2 viewportSize) const {
    const Vector3 p = viewMatrix() * point;
    // Also rejects points in the camera's own plane, which would divide by zero below. Points in
    // front but outside the viewport are still returned.
    if (p.z >= 0) {
        return std::nullopt;
    }
    const Vector2 pixel{intrinsics.m31 + intrinsics.m11 * p.x / -p.z,
                        intrinsics.m32 - intrinsics.m22 * p.y / -p.z};
    const Vector2 view =
        displayTransform(viewportSize) * Vector2{pixel.x / imageResolution.x, pixel.y / imageResolution.y};
    return Vector2{view.x * viewportSize.x, view.y * viewportSize.y};
}

Vector3 ARCamera::rayDirection(Vector2 normalizedImagePoint) const {
    const double u = normalizedImagePoint.x * imageResolution.x;
    const double v = normalizedImagePoint.y * imageResolution.y;
    // Undoes the pinhole projection at depth 1; z = -1 also keeps the length from being zero when
    // it is normalised.
    const Vector3 local{(u - intrinsics.m31) / intrinsics.m11, -(v - intrinsics.m32) / intrinsics.m22, -1};
    // Only the rotation applies, because a direction must not pick up the camera's position.
    return (transform.rotation() * local).normalized();
}

} // namespace qz
