#pragma once

#include <functional>
#include <memory>

namespace qz {
class MapCamera;
class MapCameraAnimation;
class MapCameraFollowSplineAnimation;
class MapCameraLookAtAnimation;
} // namespace qz

namespace quorza {

class PlaneMarker;

// The main screen's camera flights to the selected aircraft.
class CameraFlights {
public:
    static constexpr double FOLLOW_SECONDS = 1.5;
    static constexpr double FOCUS_SECONDS = 0.5;
    static constexpr double FOCUS_TILT = 30;
    // The tilt the 2D/3D switch circles at, in degrees.
    static constexpr double THREE_D_TILT = 75;

    // A flight to the chase position behind `plane`; `completion` runs when it arrives (not when the
    // aircraft is deselected on the way).
    static std::shared_ptr<qz::MapCameraFollowSplineAnimation>
    follow(qz::MapCamera &camera, const std::shared_ptr<PlaneMarker> &plane,
           std::function<void()> completion);

    // A flight that frames the aircraft's whole path, or none while it has no path to frame.
    static std::shared_ptr<qz::MapCameraLookAtAnimation> focus(qz::MapCamera &camera,
                                                               const PlaneMarker &plane);

    // The 2D/3D switch: a tilted view (`threeD`) turns north up and level; a flat one circles the
    // point under the view's centre at its height, tilted. None when the centre looks past the globe.
    static std::shared_ptr<qz::MapCameraAnimation> switchDimension(qz::MapCamera &camera, bool threeD);
};

} // namespace quorza
