#pragma once

#include "Camera/MapCameraScalarMomentumAnimation.h"

namespace qz {

// Keeps the tilt moving after a tilt drag, `velocity` degrees per frame, slowing down by `friction`.
class MapCameraPitchMomentumAnimation : public MapCameraScalarMomentumAnimation {
public:
    MapCameraPitchMomentumAnimation(double velocity, double friction,
                                    std::function<void()> completion = nullptr)
        : MapCameraScalarMomentumAnimation(velocity, friction, std::move(completion)) {}

protected:
    void advance(MapCamera &camera, double step) override;
};

} // namespace qz
