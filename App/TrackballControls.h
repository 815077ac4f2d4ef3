#pragma once

#include "Math/Spherical.h"
#include "Math/Vector2.h"

#include <functional>
#include <limits>
#include <memory>
#include <numbers>

namespace qz {
class MapCamera;
class Marker;
class QZMapView;
} // namespace qz

namespace quorza {

// The orbit control of the tracking mode: keeps the camera behind the followed aircraft at a
// distance proportional to its size, and turns drags into angular velocity that dies away frame
// by frame. The main screen writes the fields below directly when following starts.
class TrackballControls {
public:
    // The view's size in points, for scaling drags.
    using ViewSize = std::function<qz::Vector2()>;

    explicit TrackballControls(qz::QZMapView &mapView);
    TrackballControls(qz::MapCamera &camera, ViewSize viewSize);

    // Kept for callers that want them; no operation applies them.
    double minPolarAngle = 0;
    double maxPolarAngle = std::numbers::pi;
    double minAzimuthAngle = -std::numeric_limits<double>::infinity();
    double maxAzimuthAngle = std::numeric_limits<double>::infinity();
    double minRadius = 0.5;
    double maxRadius = 8;
    // Distance factor: the camera sits twice the aircraft's bounding radius times this behind it.
    double radius = 0.075;
    double rotationSpeed = 0.175;
    // Share of the angular velocity lost per frame.
    double damping = 0.2;
    // Held weakly: an aircraft that leaves the feed stops the control instead of dangling.
    std::weak_ptr<qz::Marker> marker;
    // Radians: phi about the aircraft's right axis, theta about its up axis.
    qz::Spherical spherical{0.785398, 0.25, 0};
    // Radians per frame.
    qz::Spherical sphericalDelta{0, 0.25, 0};
    qz::Vector2 startTouchPosition;
    qz::Vector2 lastTouchPosition;

    qz::MapCamera &camera() const { return camera_; }

    // One step of a drag, in view points; `lastTouchPosition` holds where the drag was before.
    void handleDrag(const qz::Vector2 &point);
    // A pinch (or wheel) by `scale`: spreading the fingers brings the camera closer. The new
    // radius is clamped at the next update().
    void handlePinch(double scale);
    // Wheel notches, positive away from the user, zoom like the map's wheel zoom.
    void handleWheel(double notches);
    // Places the camera for this frame; nothing without a marker.
    void update();

private:
    qz::MapCamera &camera_;
    ViewSize viewSize_;
};

} // namespace quorza
