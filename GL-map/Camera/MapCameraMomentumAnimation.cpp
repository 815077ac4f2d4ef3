/*
 * Coasts the globe after a pan by applying a shrinking share of one fixed rotation per update. The
 * frame time is ignored, so the coast lasts a number of frames rather than seconds.
 */
#include "Camera/MapCameraMomentumAnimation.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraAnimationSupport.h"

#include <cmath>

namespace qz {

namespace {
constexpr double MIN_VELOCITY = 0.001;
} // namespace

MapCameraMomentumAnimation::MapCameraMomentumAnimation(double velocity, const Quaternion &rotation,
                                                       double friction, std::function<void()> completion)
    : velocity_(velocity), rotation_(rotation), friction_(friction), completion_(std::move(completion)) {}

void MapCameraMomentumAnimation::update(MapCamera &camera, double, double) {
    if (velocity_ < MIN_VELOCITY) {
        camera.cancelAnimation(false);
        if (completion_)
            completion_();
        return;
    }
    const Vector4 axisAngle = rotation_.toAxisAngle();
    // Scaling the angle about the same axis keeps the step a unit quaternion: a 40° rotation at
    // velocity 0.05 gives a 2° step, hence a half angle of 1°, held in radians.
    const double half = axisAngle.w * velocity_ / 2;
    const Quaternion step(axisAngle.xyz() * std::sin(half), std::cos(half));
    camera.transform()->setRot(camera.transform()->rot() * step);
    MapCameraAnimationSupport::requestFrame(camera);
    velocity_ *= friction_;
}

} // namespace qz
