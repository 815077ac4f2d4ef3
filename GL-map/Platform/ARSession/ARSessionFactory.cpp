#include "Platform/ARSession/ARSession.h"
#include "Platform/ARSession/SimulatedARSession.h"
#include "Platform/ARSession/WebcamARSession.h"

namespace qz {

ARSessionResult makeARSession(const ARSessionOptions &options) {
    if (options.camera == "simulated") {
        SimulatedARSession::Options simulated;
        simulated.markerSize = options.markerSize;
        return {std::make_shared<SimulatedARSession>(simulated), std::nullopt};
    }
    return WebcamARSession::open(options);
}

ARSessionResult makeARSession(std::string camera) {
    ARSessionOptions options;
    options.camera = std::move(camera);
    return makeARSession(options);
}

} // namespace qz
