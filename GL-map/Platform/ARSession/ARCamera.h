#pragma once

#include "Math/Matrix3.h"
#include "Math/Matrix4.h"
#include "Math/Vector2.h"

#include <optional>
#include <string_view>

namespace qz {

enum class ARTrackingState { notAvailable, limited, normal };

// Why tracking is limited; none otherwise.
enum class ARTrackingStateReason {
    none,
    initializing,
    excessiveMotion,
    insufficientFeatures,
    relocalizing,
    // The printed marker that defines the table is not in the picture.
    markerNotVisible,
    // The marker is seen too much from the side to tell the table's tilt.
    markerAtGrazingAngle,
};

// One line for the screen, e.g. "Point the camera at the printed marker".
std::string_view trackingStateDescription(ARTrackingState state, ARTrackingStateReason reason);

// The device camera at the moment of one frame. Camera space is right-handed: +x right, +y up, looking
// down -z. Image space is in pixels of the captured image, origin at the top-left, +y down; a
// normalised image point divides by the image size (0...1). The image is shown upright on the screen,
// so there is no interface orientation to account for.
struct ARCamera {
    // Camera-to-world.
    Matrix4 transform = Matrix4::identity();
    // Pinhole intrinsics in pixels: fx in m11, fy in m22, principal point (cx, cy) in m31, m32.
    Matrix3 intrinsics = Matrix3::identity();
    Vector2 imageResolution;
    ARTrackingState trackingState = ARTrackingState::notAvailable;
    ARTrackingStateReason trackingStateReason = ARTrackingStateReason::none;

    // Intrinsics of a camera with the given horizontal field of view (radians), square pixels and the
    // principal point in the middle of the image.
    static Matrix3 intrinsicsForFieldOfView(Vector2 imageResolution, double horizontalFieldOfView);

    // World-to-camera.
    Matrix4 viewMatrix() const { return transform.inverse(); }
    // Camera-to-clip (GL depth -1...1) for a viewport that the image fills (aspect fill, centred,
    // cropped), matching `ARFrame::displayTransform` for the same size.
    Matrix4 projectionMatrix(Vector2 viewportSize, double zNear, double zFar) const;
    // Maps normalised image points to normalised viewport points (0...1 from the top-left) for a
    // viewport that the image fills.
    Matrix3 displayTransform(Vector2 viewportSize) const;
    // The viewport point (points from the top-left) where a world point appears; none behind the camera.
    std::optional<Vector2> projectPoint(Vector3 point, Vector2 viewportSize) const;
    // The world-space direction (unit length) of the ray through a normalised image point.
    Vector3 rayDirection(Vector2 normalizedImagePoint) const;

private:
    // How much larger than the viewport the filling image is, per axis (both >= 1).
    Vector2 aspectFillScale(Vector2 viewportSize) const;
};

} // namespace qz
