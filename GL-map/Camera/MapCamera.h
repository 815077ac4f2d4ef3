#pragma once

#include "Camera/MapCameraAnimation.h"
#include "Camera/MapCameraFrustum.h"
#include "Camera/MapCameraState.h"
#include "MapSceneState.h"
#include "Math/Constants.h"
#include "Math/LatLon.h"
#include "Math/Matrix4.h"
#include "Math/Spherical.h"
#include "Math/Transform.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "PThreadMutex.h"

#include <memory>
#include <optional>

namespace qz {

class Map;

// The globe camera. `transform` turns the globe under the viewer; the host turns height, tilt
// and heading into view and model matrices in `willUpdateCamera`; everything derived from those
// (inverse, relative-to-eye and projected matrices, eye, culling volume, picking) is done here.
// Main thread only.
class MapCamera {
public:
    // `map` may be null for a camera used on its own; it must outlive the camera otherwise.
    MapCamera(Map *map, double width, double height);
    virtual ~MapCamera() = default;
    MapCamera(const MapCamera &) = delete;
    MapCamera &operator=(const MapCamera &) = delete;

    MapCameraFrustum &frustum() { return frustum_; }
    const MapCameraFrustum &frustum() const { return frustum_; }
    Map *map() const { return map_; }
    const std::optional<MapSceneState> &sceneState() const { return sceneState_; }
    // Animations that drive the frame themselves (following a marker) write its times here.
    std::optional<MapSceneState> &sceneState() { return sceneState_; }
    const std::optional<MapCameraState> &prevState() const { return prevState_; }
    void setPrevState(std::optional<MapCameraState> state) { prevState_ = std::move(state); }
    PThreadMutex &mutex() { return mutex_; }

    bool dirtyMatrices() const { return dirtyMatrices_; }
    void setDirtyMatrices(bool dirty) { dirtyMatrices_ = dirty; }

    const std::shared_ptr<MapCameraAnimation> &animation() const { return animation_; }
    // Replaces the running animation without notifying it.
    void setAnimation(std::shared_ptr<MapCameraAnimation> animation) { animation_ = std::move(animation); }
    // Stops the animation unless it may not be cancelled (when not forced).
    void cancelAnimation(bool force);

    const std::shared_ptr<Transform> &transform() const { return transform_; }
    void setTransform(std::shared_ptr<Transform> transform) { transform_ = std::move(transform); }
    Spherical &spherical() { return spherical_; }
    Spherical &sphericalDelta() { return sphericalDelta_; }

    const Matrix4 &viewMatrix() const { return viewMatrix_; }
    void setViewMatrix(const Matrix4 &m) { viewMatrix_ = m; }
    const Matrix4 &modelMatrix() const { return modelMatrix_; }
    void setModelMatrix(const Matrix4 &m) { modelMatrix_ = m; }
    const Matrix4 &modelViewMatrix() const { return modelViewMatrix_; }
    const Matrix4 &invModelViewMatrix() const { return invModelViewMatrix_; }
    const Matrix4 &projModelViewMatrix() const { return projModelViewMatrix_; }
    const Matrix4 &modelViewRTEMatrix() const { return modelViewRTEMatrix_; }
    const Matrix4 &projModelViewRTEMatrix() const { return projModelViewRTEMatrix_; }

    // Degrees from straight down, clamped to [minTilt, maxTilt].
    double tilt() const { return tilt_; }
    virtual void setTilt(double tilt);
    double minTiltHeight() const { return minTiltHeight_; }
    void setMinTiltHeight(double v) { minTiltHeight_ = v; }
    double maxTiltHeight() const { return maxTiltHeight_; }
    void setMaxTiltHeight(double v) { maxTiltHeight_ = v; }
    double minCameraHeight() const { return minCameraHeight_; }
    void setMinCameraHeight(double v) { minCameraHeight_ = v; }
    double maxCameraHeight() const { return maxCameraHeight_; }
    void setMaxCameraHeight(double v) { maxCameraHeight_ = v; }
    double markerUpdateFrequency() const { return markerUpdateFrequency_; }
    double minTilt() const { return minTilt_; }
    void setMinTilt(double v) { minTilt_ = v; }
    double maxTilt() const { return maxTilt_; }
    void setMaxTilt(double v) { maxTilt_ = v; }

    // World units above the sphere, clamped to [minCameraHeight, maxCameraHeight]; asks for a redraw.
    double heightAboveEarth() const { return heightAboveEarth_; }
    virtual void setHeightAboveEarth(double height);
    virtual double distanceFromEarthOrigin() const { return heightAboveEarth_ + EARTH_RADIUS; }

    // Camera axes in world space.
    virtual Vector3 up() const;
    virtual Vector3 right() const;
    virtual Vector3 forward() const;

    const Vector3 &eye() const { return eye_; }
    void setEye(const Vector3 &eye) { eye_ = eye; }
    const Vector3 &prevEye() const { return prevEye_; }
    double heading() const { return heading_; }
    void setHeading(double heading) { heading_ = heading; }
    // Angle of north on screen, radians.
    virtual double headingNorth() const;
    // The globe point under the viewport centre; (0, 0, 0) when the centre looks past the globe.
    virtual LatLon cartographicPosition() const;

    // The globe point under a normalised viewport point ((0, 0) top-left, (1, 1) bottom-right).
    std::optional<Vector3> cartesianAtViewportPoint(const Vector2 &point) const;

    // Unit direction from the eye through a point of the viewport (points, origin top-left).
    Vector3 rayDirectionThroughScreenPoint(const Vector2 &point) const;
    // The current view's frustum planes with the globe as horizon occluder.
    CullingVolume computeCullingVolume();
    // Turns the globe so that `latLon` is under the viewport centre, at its height in world units.
    virtual void lookAt(const LatLon &latLon);
    virtual MapCameraState snapshot() const;
    virtual void restoreSnapshot(const MapCameraState &state);
    virtual void update(double deltaTime);
    virtual void updateMatrices();
    // Screen point in points, origin top-left; points behind the camera are not rejected.
    virtual Vector2 convertWorldPointToScreenPoint(const Vector3 &worldPosition) const;

    // The free globe view: the globe at `distanceFromEarthOrigin` in front of the eye, turned by
    // `transform`, seen with `tilt` around the point under the viewport centre and turned by `heading`.
    // Used when no host sets the matrices.
    void applyOrbitMatrices();

private:
    void requestRedraw();
    std::optional<Vector3> globePointAlongViewportRay(double screenX, double screenY) const;

    MapCameraFrustum frustum_;
    Map *map_;
    std::optional<MapSceneState> sceneState_;
    std::optional<MapCameraState> prevState_;
    PThreadMutex mutex_;
    bool dirtyMatrices_ = true;
    std::shared_ptr<MapCameraAnimation> animation_;
    std::shared_ptr<Transform> transform_;
    Spherical spherical_;
    Spherical sphericalDelta_;
    Matrix4 viewMatrix_ = Matrix4::identity();
    Matrix4 modelMatrix_ = Matrix4::identity();
    Matrix4 modelViewMatrix_ = Matrix4::identity();
    Matrix4 invModelViewMatrix_ = Matrix4::identity();
    Matrix4 projModelViewMatrix_ = Matrix4::identity();
    Matrix4 modelViewRTEMatrix_ = Matrix4::identity();
    Matrix4 projModelViewRTEMatrix_ = Matrix4::identity();
    double tilt_ = 0;
    double minTiltHeight_ = 10 * METER_SCALE;
    double maxTiltHeight_ = 0.04 * EARTH_RADIUS;
    double minCameraHeight_ = 10 * METER_SCALE;
    double maxCameraHeight_ = 2.75 * EARTH_RADIUS;
    double markerUpdateFrequency_ = 5;
    double minTilt_ = 0;
    double maxTilt_ = 88;
    double heightAboveEarth_ = 1.5 * EARTH_RADIUS;
    Vector3 eye_;
    Vector3 prevEye_;
    double heading_ = 0;
};

} // namespace qz
