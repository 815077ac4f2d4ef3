#pragma once

#include "Camera/MapCameraScalarMomentumAnimation.h"

namespace qz {

// Keeps the height changing after a pinch, `velocity` world units per frame, slowing down by `friction`.
class MapCameraZoomMomentumAnimation : public MapCameraScalarMomentumAnimation {
public:
    MapCameraZoomMomentumAnimation(double velocity, double friction,
                                   std::function<void()> completion = nullptr)
        : MapCameraScalarMomentumAnimation(velocity, friction, std::move(completion)) {}

protected:
    void advance(MapCamera &camera, double step) override;
};

} // namespace qz
