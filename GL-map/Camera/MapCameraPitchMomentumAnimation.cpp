/*
 * Adds the decaying step to the camera's current tilt, keeping outside changes.
 */
#include "Camera/MapCameraPitchMomentumAnimation.h"

#include "Camera/MapCamera.h"

namespace qz {

void MapCameraPitchMomentumAnimation::advance(MapCamera &camera, double step) {
    camera.setTilt(camera.tilt() + step);
}

} // namespace qz
