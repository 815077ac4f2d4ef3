#pragma once

#include "Platform/ARSession/ARAnchor.h"
#include "Platform/ARSession/ARCamera.h"
#include "Platform/ARSession/ARFlags.h"
#include "Platform/ARSession/ARPixelBuffer.h"

#include <memory>
#include <optional>
#include <vector>

namespace qz {

enum class ARHitTestResultType : unsigned {
    // The plane of a detected plane anchor, without bounds.
    existingPlane = 1u << 3,
    // A detected plane anchor within its centre and extent.
    existingPlaneUsingExtent = 1u << 4,
};

template <>
struct IsARFlagSet<ARHitTestResultType> : std::true_type {};

struct ARHitTestResult {
    ARHitTestResultType type = ARHitTestResultType::existingPlaneUsingExtent;
    // Metres from the camera to the hit.
    double distance = 0;
    // The hit in the anchor's space and in world space; the rotation is the anchor's.
    Matrix4 localTransform = Matrix4::identity();
    Matrix4 worldTransform = Matrix4::identity();
    std::shared_ptr<const ARAnchor> anchor;
};

struct ARLightEstimate {
    // Lumens; about 1000 for a well-lit scene.
    double ambientIntensity = 1000;
};

// What the session saw at one moment: the image, the camera's pose and everything tracked.
struct ARFrame {
    // Seconds since the session started, growing.
    double timestamp = 0;
    ARPixelBuffer capturedImage;
    ARCamera camera;
    // World-space points detected in this image (none while tracking is not normal).
    std::vector<Vector3> rawFeaturePoints;
    // Every anchor of the session: the detected planes and those the host added.
    std::vector<std::shared_ptr<const ARAnchor>> anchors;
    std::optional<ARLightEstimate> lightEstimate;

    // See ARCamera::displayTransform.
    Matrix3 displayTransform(Vector2 viewportSize) const { return camera.displayTransform(viewportSize); }
    // Planes hit by the ray through a normalised image point, nearest first.
    std::vector<ARHitTestResult> hitTest(Vector2 point, ARHitTestResultType types) const;
};

} // namespace qz
