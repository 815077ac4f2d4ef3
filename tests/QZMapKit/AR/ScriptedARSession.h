#pragma once

#include "Math/Constants.h"
#include "Platform/ARSession/ARSession.h"

#include <string>
#include <utility>
#include <vector>

namespace qz {

// A session whose frames the test hands over one at a time, on the main thread. The camera looks
// down at the table from half a metre above and in front of its centre.
class ScriptedARSession : public ARSession {
public:
    static constexpr int WIDTH = 64;
    static constexpr int HEIGHT = 48;

    std::string cameraName() const override { return "scripted"; }

    static ARCamera camera() {
        ARCamera camera;
        camera.imageResolution = Vector2(WIDTH, HEIGHT);
        camera.intrinsics = ARCamera::intrinsicsForFieldOfView(camera.imageResolution, 60 * DEG2RAD);
        camera.transform = Matrix4::lookAt(Vector3(0, 0.5, 0.5), Vector3::zero(), Vector3(0, 1, 0)).inverse();
        camera.trackingState = ARTrackingState::normal;
        return camera;
    }

    static ARPixelBuffer grey() {
        const std::vector<std::uint8_t> pixels(WIDTH * HEIGHT * 3, 128);
        return ARPixelBuffer::fromRGB(pixels, WIDTH, HEIGHT, WIDTH * 3);
    }

    // A picture (grey unless given) with these feature points and the planes the source tracks.
    void show(std::vector<Vector3> points, std::vector<ARCapture::Plane> planes = {},
              ARCamera camera = ScriptedARSession::camera(), ARPixelBuffer image = grey()) {
        ARCapture capture;
        capture.frame.capturedImage = std::move(image);
        capture.frame.camera = camera;
        capture.frame.rawFeaturePoints = std::move(points);
        capture.planes = std::move(planes);
        deliver(std::move(capture));
    }

    // The table: the plane y = 0 around the origin, a metre square.
    static ARCapture::Plane table(int sourceIdentifier = 1) {
        return {sourceIdentifier, Matrix4::identity(), Vector3::zero(), Vector3(1, 0, 1)};
    }

    void interrupt() { submitInterruption(true); }
    void fail(ARSessionError error) { submitFailure(std::move(error)); }

    int starts = 0;
    int stops = 0;

protected:
    void startCapture(const ARWorldTrackingConfiguration &) override { ++starts; }
    void stopCapture() override { ++stops; }
    void planeRemoved(int) override {}
};

} // namespace qz
