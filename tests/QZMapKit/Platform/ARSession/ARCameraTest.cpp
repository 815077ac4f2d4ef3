/*
 * Checks that the AR camera's different routes between world, view and image agree with one
 * another. World points go through the projection and view matrices and, separately, through
 * projectPoint, and both must land on the same view position. That position then goes back through
 * the display transform to the image and out along a ray that has to meet the point again. A last
 * test covers the user-facing tracking texts.
 */
#include "Platform/ARSession/ARCamera.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

// Builds a camera at eye that faces target. The view direction must not be parallel to +Y, which
// serves as the up vector.
ARCamera cameraAt(Vector3 eye, Vector3 target, Vector2 resolution, Vector2 principalOffset = {}) {
    ARCamera camera;
    // lookAt() yields world to camera, while transform holds the camera's pose in the world, hence
    // the inverse.
    camera.transform = Matrix4::lookAt(eye, target, Vector3::unitY()).inverse();
    camera.imageResolution = resolution;
    camera.intrinsics = ARCamera::intrinsicsForFieldOfView(resolution, 60 * DEG2RAD);
    // The third column of the intrinsics holds the principal point in pixels. Moving it off centre
    // exposes code that assumes the image centre.
    camera.intrinsics.m31 += principalOffset.x;
    camera.intrinsics.m32 += principalOffset.y;
    camera.trackingState = ARTrackingState::normal;
    return camera;
}

// The projection matrix, the display transform and projectPoint must agree, or the camera image and
// what is drawn over it drift apart; rayDirection must lead back to the point.
TEST(ARCameraTest, ProjectionAgreesWithDisplayTransformAndRays) {
    struct Case {
        Vector2 resolution;
        Vector2 principalOffset;
        Vector2 viewport;
    };
    // Filling 1600 x 900 scales the image by 2.5 to 1600 x 1200, so 300 rows fall outside. At 800
    // x 1200 the same factor loses 800 columns instead.
    const Case cases[] = {
        {{640, 480}, {0, 0}, {640, 480}},
        {{640, 480}, {12, -7}, {1600, 900}},  // wider viewport: image cropped at top and bottom
        {{640, 480}, {-20, 15}, {800, 1200}}, // taller viewport: cropped at the sides
    };
    const Vector3 points[] = {{0, 0, 0}, {0.1, 0.05, -0.08}, {-0.12, 0, 0.1}};
    for (const Case &c : cases) {
        const ARCamera camera = cameraAt({0.2, 0.4, 0.5}, {0, 0, 0}, c.resolution, c.principalOffset);
        const Matrix4 viewProjection = camera.projectionMatrix(c.viewport, 0.001, 1000) * camera.viewMatrix();
        for (const Vector3 &point : points) {
            const Vector4 clip = viewProjection * Vector4{point.x, point.y, point.z, 1};
            // Clip coordinates run from -1 to 1 with y upwards, view coordinates from 0 to the
            // viewport size with y downwards, so y is flipped.
            const Vector2 fromMatrix{(clip.x / clip.w + 1) / 2 * c.viewport.x,
                                     (1 - clip.y / clip.w) / 2 * c.viewport.y};
            const auto projected = camera.projectPoint(point, c.viewport);
            ASSERT_TRUE(projected);
            EXPECT_NEAR(projected->x, fromMatrix.x, 1e-6);
            EXPECT_NEAR(projected->y, fromMatrix.y, 1e-6);
            EXPECT_GT(clip.z / clip.w, -1);
            EXPECT_LT(clip.z / clip.w, 1);

            // Through the display transform back to the image, then along the ray.
            const Vector2 normalizedView{projected->x / c.viewport.x, projected->y / c.viewport.y};
            // displayTransform() leads from the normalised image to the normalised view, so its
            // inverse leads back.
            const Vector2 image = camera.displayTransform(c.viewport).inverse() * normalizedView;
            const Vector3 eye = camera.transform * Vector3::zero();
            const Vector3 toPoint = point - eye;
            const Vector3 ray = camera.rayDirection(image);
            EXPECT_NEAR(ray.length(), 1, 1e-9);
            // A zero cross product also fits a ray pointing the opposite way; the positive dot
            // product below excludes that.
            EXPECT_NEAR(ray.cross(toPoint.normalized()).length(), 0, 1e-9);
            EXPECT_GT(ray.dot(toPoint), 0);
        }
    }
    const ARCamera camera = cameraAt({0, 0.4, 0.5}, {0, 0, 0}, {640, 480});
    EXPECT_FALSE(camera.projectPoint({0, 1, 1.5}, {640, 480})); // behind the camera
}

TEST(ARCameraTest, EveryStateHasALine) {
    EXPECT_EQ(trackingStateDescription(ARTrackingState::limited, ARTrackingStateReason::markerNotVisible),
              "Point the camera at the printed marker");
    EXPECT_EQ(trackingStateDescription(ARTrackingState::normal, ARTrackingStateReason::none), "Tracking");
    // The loop counts up to markerAtGrazingAngle, so a reason added after that one is not covered
    // until the bound moves.
    for (int reason = 0; reason <= static_cast<int>(ARTrackingStateReason::markerAtGrazingAngle); ++reason) {
        const auto line =
            trackingStateDescription(ARTrackingState::limited, static_cast<ARTrackingStateReason>(reason));
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.find('\n'), std::string_view::npos);
    }
}

} // namespace
} // namespace qz
