/*
 * Runs the shared decay loop, handing each step to the subclass through advance before shrinking
 * it.
 */
#include "Camera/MapCameraScalarMomentumAnimation.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraAnimationSupport.h"

#include <cmath>

namespace qz {

namespace {
constexpr double MIN_VELOCITY = 0.001;
} // namespace

MapCameraScalarMomentumAnimation::MapCameraScalarMomentumAnimation(double velocity, double friction,
                                                                   std::function<void()> completion)
    : velocity_(velocity), friction_(friction), completion_(std::move(completion)) {}

void MapCameraScalarMomentumAnimation::update(MapCamera &camera, double, double) {
    // The magnitude is tested because negative velocities are valid. From 1 with friction 0.5, ten
    // steps run before 0.00098 ends it; a friction of 1 would never get there.
    if (std::abs(velocity_) < MIN_VELOCITY) {
        camera.cancelAnimation(false);
        if (completion_)
            completion_();
        return;
    }
    advance(camera, velocity_);
    MapCameraAnimationSupport::requestFrame(camera);
    velocity_ *= friction_;
}

} // namespace qz
