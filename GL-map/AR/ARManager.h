#pragma once

#include "AR/ARManagerDelegate.h"
#include "AR/ARMarker.h"
#include "AR/ARProjection.h"
#include "Math/LatLon.h"
#include "Math/Matrix4.h"
#include "Math/Transform.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Platform/ARSession/ARSession.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz {

class ARCameraPreview;
class ARMapTileMesh;
class ARPointCloudMesh;
class GPURenderCommandEncoder;
class Map;

// Augmented reality on one map: runs the world-tracking session, shows the feature points until the
// first horizontal plane turns up, anchors a 7 × 7 tile table map on it, keeps one ARMarker for every
// aircraft within 25 miles of the chosen point and draws them, with the selected flight's path,
// over the camera image. Lives while the map's AR mode is on; main thread only.
class ARManager : public ARSessionDelegate, public std::enable_shared_from_this<ARManager> {
public:
    static constexpr int TILE_ZOOM = 11;
    static constexpr int TILE_GRID_SIZE = 7;
    // 25 miles around the chosen point.
    static constexpr double SELECTION_RADIUS_METERS = 40233.6;
    // Aircraft below 300 ft join the table only once they were above it.
    static constexpr double MINIMUM_HEIGHT_METERS = 91.44;
    // Aircraft on the table are a few points long at the usual scale: a tap this close (in points)
    // to one that no pick sphere takes still selects it.
    static constexpr double MIN_PICK_RADIUS = 20;
    static constexpr double NEAR_PLANE = 0.001;
    static constexpr double FAR_PLANE = 1000;

    // Starts tracking with `session`, or with a session on the map options' camera when none is
    // given; a camera that cannot be opened leaves the manager without a session and says why in
    // sessionStatus(). The map must have a renderer.
    static std::shared_ptr<ARManager> make(Map &map, const LatLon &targetLatLon,
                                           std::shared_ptr<ARSession> session = nullptr);
    ~ARManager() override;
    ARManager(const ARManager &) = delete;
    ARManager &operator=(const ARManager &) = delete;

    std::shared_ptr<ARManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ARManagerDelegate> delegate) { delegate_ = std::move(delegate); }

    const ARProjection &projection() const { return projection_; }
    const std::shared_ptr<ARSession> &session() const { return session_; }
    ARCameraPreview *cameraPreview() const { return cameraPreview_.get(); }
    ARPointCloudMesh *pointCloudMesh() const { return pointCloudMesh_.get(); }
    const std::vector<std::shared_ptr<ARMapTileMesh>> &mapTiles() const { return mapTiles_; }
    // By marker identifier.
    const std::map<std::string, ARMarker> &markers() const { return markers_; }
    const LatLon &targetLatLon() const { return targetLatLon_; }
    // The table map has been anchored on a plane.
    bool isPlaced() const { return arAnchor_ != nullptr; }

    const Matrix4 &projectionMatrix() const { return projectionMatrix_; }
    const Matrix4 &modelViewMatrix() const { return modelViewMatrix_; }
    const Matrix4 &viewMatrix() const { return viewMatrix_; }
    const Matrix4 &anchorMatrix() const { return anchorMatrix_; }
    const Vector3 &cameraEye() const { return cameraEye_; }
    const Vector3 &cameraForward() const { return cameraForward_; }
    double ambientIntensity() const { return ambientIntensity_; }

    double sceneScale() const { return sceneScale_; }
    void setSceneScale(double scale);
    // Radians about the table's vertical axis.
    double sceneRotation() const { return sceneRotation_; }
    void setSceneRotation(double rotation);

    // One line on the camera when it does not track normally or cannot be used; none otherwise.
    const std::optional<std::string> &sessionStatus() const { return sessionStatus_; }

    // The frame's AR work; replaces the globe camera's update while AR runs.
    void update(double deltaTime);
    // The AR frame: camera image, then the table with its aircraft and flight path once placed,
    // otherwise the feature points.
    void render(GPURenderCommandEncoder &commandEncoder);

    // A tap at a point of the view (points, origin top-left): selects the aircraft under it, or
    // none; ignored before placement.
    void handleTap(const Vector2 &point);
    // The nearest aircraft whose sphere of twice its radius the ray through the point meets; else
    // the one drawn closest to the point, within MIN_PICK_RADIUS.
    ARMarker *markerAtPoint(const Vector2 &point);
    // The first detected plane under a point of the view, within its extent.
    std::optional<ARHitTestResult> hitTest(const Vector2 &point) const;
    // Anchors the table map on the plane; false without a session.
    bool placeMeshOnPlaneAnchor(const ARPlaneAnchor &plane);
    // Removes every anchor, so that the next plane found places the map anew.
    void resetSession();
    // Stops the session, drops the AR scene and gives the globe camera back as it was.
    void teardownAR();

    // The session's side.
    void sessionDidAdd(ARSession &session,
                       const std::vector<std::shared_ptr<const ARAnchor>> &anchors) override;
    void sessionCameraDidChangeTrackingState(ARSession &session, const ARCamera &camera) override;
    void sessionWasInterrupted(ARSession &session) override;
    void sessionDidFailWithError(ARSession &session, const ARSessionError &error) override;

private:
    ARManager(Map &map, const LatLon &targetLatLon);
    void start(std::shared_ptr<ARSession> session);
    void buildTileGrid();
    void updateSimulation(const ARFrame &frame);
    void updateSharedUniforms(const ARFrame &frame);
    void updateAnchors(const ARFrame &frame);
    void setSessionStatus(std::optional<std::string> status);
    void restoreGlobeCamera();
    ARMarker *markerDrawnNear(const Vector2 &point);

    // The globe camera as AR found it.
    struct GlobeCamera {
        Vector3 position;
        Quaternion rotation;
        double heightAboveEarth = 0;
        double tilt = 0;
        double near = 0;
        double far = 0;
    };

    Map &map_;
    std::weak_ptr<ARManagerDelegate> delegate_;
    ARProjection projection_;
    std::shared_ptr<ARSession> session_;
    std::unique_ptr<ARCameraPreview> cameraPreview_;
    std::unique_ptr<ARPointCloudMesh> pointCloudMesh_;
    std::vector<std::shared_ptr<ARMapTileMesh>> mapTiles_;
    std::map<std::string, ARMarker> markers_;
    Vector2 viewportSize_;
    Matrix4 projectionMatrix_ = Matrix4::identity();
    Matrix4 modelViewMatrix_ = Matrix4::identity();
    Matrix4 viewMatrix_ = Matrix4::identity();
    Matrix4 anchorMatrix_ = Matrix4::identity();
    Transform sceneTransform_;
    double sceneScale_ = 1.0;
    double sceneRotation_ = 0;
    std::shared_ptr<const ARAnchor> arAnchor_;
    LatLon targetLatLon_;
    Vector3 cameraEye_;
    Vector3 cameraForward_;
    double ambientIntensity_ = 0.4;
    std::optional<std::string> sessionStatus_;
    // The frame whose image the preview holds, so that a frame is uploaded once.
    std::shared_ptr<const ARFrame> previewFrame_;
    GlobeCamera globeCamera_;
};

} // namespace qz
