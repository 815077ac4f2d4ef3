/*
 * Picks the session for a camera name: "simulated" gives the simulated one, and other names go to
 * WebcamARSession::open with the options unchanged.
 */
#include "Platform/ARSession/ARSession.h"
#include "Platform/ARSession/MarkerTracker.h"
#include "Platform/ARSession/SimulatedARSession.h"
#include "Platform/ARSession/WebcamARSession.h"

namespace qz {

ARSessionResult makeARSession(const ARSessionOptions &options) {
    if (options.camera == "simulated") {
        SimulatedARSession::Options simulated;
        simulated.markerSize = MarkerTracker::usableMarkerSize(options.markerSize);
        return {std::make_shared<SimulatedARSession>(simulated), std::nullopt};
    }
    return WebcamARSession::open(options);
}

std::string defaultARCamera() {
    std::error_code error;
    // With an error code passed, exists returns false on a failed lookup instead of throwing, so
    // the simulated camera is chosen then.
    return std::filesystem::exists("/dev/video0", error) ? "/dev/video0" : "simulated";
}

ARSessionResult makeARSession(std::string camera) {
    ARSessionOptions options;
    options.camera = std::move(camera);
    return makeARSession(options);
}

} // namespace qz
