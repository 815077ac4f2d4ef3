/*
 * Checks hit tests that send a point of the camera image into the scene and look for detected
 * planes. The fixture puts one plane and one plain anchor under a camera that looks straight down,
 * so expected world positions can be worked out by hand. The cases vary the point and the
 * requested types, and a final check covers lost tracking.
 */
#include "Platform/ARSession/ARFrame.h"
#include "Platform/ARSession/ARPlaneAnchor.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

// A camera 1 m above a 40 cm square plane (turned about y, its centre off the anchor), looking
// straight down.
ARFrame frameOverPlane() {
    ARFrame frame;
    // Looking straight down rules out +Y as the up vector, so -Z is used; it also makes image +y
    // run along world +z.
    frame.camera.transform = Matrix4::lookAt({0, 1, 0}, {0, 0, 0}, {0, 0, -1}).inverse();
    frame.camera.imageResolution = {200, 200};
    // With 90 degrees at a height of 1 m, the image reaches tan 45 = 1 m to each side.
    frame.camera.intrinsics = ARCamera::intrinsicsForFieldOfView({200, 200}, 90 * DEG2RAD);
    frame.camera.trackingState = ARTrackingState::normal;
    // The anchor's shift of 0.1 and the plane centre's -0.1 nearly cancel, so the plane lies
    // almost under the camera, but code that ignores the centre or the turn goes wrong.
    const Matrix4 turned = Matrix4::fromTranslation({0.1, 0, 0}) * Matrix4::fromRotation({0, 1, 0, 0.3});
    frame.anchors.push_back(
        std::make_shared<const ARPlaneAnchor>(turned, Vector3{-0.1, 0, 0}, Vector3{0.4, 0, 0.4}));
    // This anchor is no plane and must never produce a hit, which the size check below confirms.
    frame.anchors.push_back(std::make_shared<const ARAnchor>(Matrix4::identity()));
    return frame;
}

TEST(ARFrameTest, HitTestsMeetPlanesWithinTheirExtent) {
    const ARFrame frame = frameOverPlane();
    const auto both = ARHitTestResultType::existingPlane | ARHitTestResultType::existingPlaneUsingExtent;
    struct Case {
        Vector2 point;
        ARHitTestResultType types;
        std::optional<ARHitTestResultType> expected;
        Vector3 world;
    };
    // The image spans ±1 m on the table; image +x is world +x, image +y is world +z.
    const Case cases[] = {
        {{0.5, 0.5},
         ARHitTestResultType::existingPlaneUsingExtent,
         ARHitTestResultType::existingPlaneUsingExtent,
         {0, 0, 0}},
        {{0.55, 0.45}, both, ARHitTestResultType::existingPlaneUsingExtent, {0.1, 0, -0.1}},
        {{0.9, 0.5}, ARHitTestResultType::existingPlaneUsingExtent, std::nullopt, {}},
        {{0.9, 0.5}, both, ARHitTestResultType::existingPlane, {0.8, 0, 0}},
    };
    for (const Case &c : cases) {
        const auto hits = frame.hitTest(c.point, c.types);
        // With both types requested, a point inside the extent gives one hit of the narrower type,
        // not two.
        ASSERT_EQ(hits.size(), c.expected ? 1u : 0u) << c.point.x;
        if (!c.expected) {
            continue;
        }
        EXPECT_EQ(hits[0].type, *c.expected);
        EXPECT_EQ(hits[0].anchor, frame.anchors[0]);
        const Vector3 world{hits[0].worldTransform.m41, hits[0].worldTransform.m42,
                            hits[0].worldTransform.m43};
        EXPECT_NEAR((world - c.world).length(), 0, 1e-9);
        // Distance is measured in a straight line from the camera: for the hit at x = 0.8 it is
        // the root of 0.64 + 1, about 1.28 m.
        EXPECT_NEAR(hits[0].distance, (world - Vector3{0, 1, 0}).length(), 1e-9);
        EXPECT_TRUE(
            approxEqual(frame.anchors[0]->transform() * hits[0].localTransform, hits[0].worldTransform));
    }
    ARFrame lost = frame;
    // The same centre point hit the plane above, so the empty result comes from the tracking state
    // alone.
    lost.camera.trackingState = ARTrackingState::notAvailable;
    EXPECT_TRUE(lost.hitTest({0.5, 0.5}, both).empty());
}

} // namespace
} // namespace qz
