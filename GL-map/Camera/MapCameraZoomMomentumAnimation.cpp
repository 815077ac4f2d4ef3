/*
 * Adds the signed step to the current height, so negative velocities descend.
 */
#include "Camera/MapCameraZoomMomentumAnimation.h"

#include "Camera/MapCamera.h"

namespace qz {

void MapCameraZoomMomentumAnimation::advance(MapCamera &camera, double step) {
    camera.setHeightAboveEarth(camera.heightAboveEarth() + step);
}

} // namespace qz
