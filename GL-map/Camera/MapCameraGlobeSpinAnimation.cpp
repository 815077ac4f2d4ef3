/*
 * Turns the globe about its y axis at a steady speed, optionally rolling the view to keep north
 * up. Each step starts from the rotation captured at construction, so neither rounding nor north
 * corrections pile up, and rotations set elsewhere are overwritten.
 */
#include "Camera/MapCameraGlobeSpinAnimation.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraAnimationSupport.h"

#include <cmath>

namespace qz {

namespace {
constexpr double FULL_TURN = 360 * DEG2RAD;
} // namespace

MapCameraGlobeSpinAnimation::MapCameraGlobeSpinAnimation(MapCamera &camera, double speed, bool keepNorthUp,
                                                         std::function<void()> completion)
    : speed_(speed), keepNorthUp_(keepNorthUp), startQuaternion_(camera.transform()->rot()),
      completion_(std::move(completion)) {
    MapCameraAnimationSupport::requestFrame(camera);
}

void MapCameraGlobeSpinAnimation::update(MapCamera &camera, double, double deltaTime) {
    // Speed is in degrees per unit of deltaTime. The angle wraps: 350° plus 20° gives 10°, and 10°
    // minus 20° gives 350°.
    angle_ = std::fmod(angle_ + speed_ * deltaTime * DEG2RAD, FULL_TURN);
    if (angle_ < 0)
        angle_ += FULL_TURN;
    // A remainder just below zero rounds up to a full turn.
    if (angle_ >= FULL_TURN)
        angle_ = 0;
    camera.transform()->setRot(startQuaternion_ *
                               Quaternion(0, std::sin(angle_ / 2), 0, std::cos(angle_ / 2)));
    // northUpCorrection reads the derived matrices, so they must already include this step's
    // rotation.
    camera.updateMatrices();
    if (keepNorthUp_)
        camera.transform()->setRot(camera.transform()->rot() *
                                   MapCameraAnimationSupport::northUpCorrection(camera));
    MapCameraAnimationSupport::requestFrame(camera);
}

} // namespace qz
