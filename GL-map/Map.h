#pragma once

#include "Camera/MapCamera.h"
#include "MapOptions.h"
#include "MapType.h"
#include "Math/GlobeProjection.h"
#include "Math/Vector2.h"
#include "Renderer/Entities/Light.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>

namespace qz {

class ARManager;
class ARSession;
class Atmosphere;
class GPUView;
class LabelManager;
class LocationManager;
class MapRenderer;
class MapTileImageCache;
class MapTileQuadtree;
class MarkerManager;
class PoleCapMesh;
class Texture;
class Marker;
class Mesh;
class QZMapDelegate;
class Skybox;
class SphereMesh;

// The globe scene of one map view: owns the camera, projection and every component, holds the
// selection and runs the per-frame update. Driven from the main thread by its view.
class Map {
public:
    // Creates every component before the first frame. `width` and `height` are in points.
    // Without a view the scene runs but nothing can be drawn (no renderer, tiles, sky or meshes).
    Map(std::weak_ptr<QZMapDelegate> delegate, std::shared_ptr<GPUView> metalView, double width,
        double height, double pixelScale = 1.0, MapOptions options = {});
    Map(std::weak_ptr<QZMapDelegate> delegate, double width, double height, double pixelScale = 1.0)
        : Map(std::move(delegate), nullptr, width, height, pixelScale) {}
    ~Map();
    Map(const Map &) = delete;
    Map &operator=(const Map &) = delete;

    std::shared_ptr<QZMapDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QZMapDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<GPUView> &view() const { return metalView_; }
    const MapOptions &options() const { return options_; }
    MapRenderer *renderer() const { return renderer_.get(); }
    const std::shared_ptr<GlobeProjection> &projection() const { return projection_; }
    Skybox *skybox() const { return skybox_.get(); }
    MapTileQuadtree *tileQuadtree() const { return tileQuadtree_.get(); }
    MarkerManager &markerManager() const { return *markerManager_; }
    MapTileImageCache &tileImageCache() const;
    PoleCapMesh *northPoleMesh() const { return northPoleMesh_.get(); }
    PoleCapMesh *southPoleMesh() const { return southPoleMesh_.get(); }
    // The "grid" placeholder shown while remote tile fetches are blocked; made on first use.
    const std::shared_ptr<Texture> &noTileTexture();
    // One opaque ocean-coloured texel, drawn on tiles that wait for imagery they do not have yet.
    const std::shared_ptr<Texture> &tileBaseTexture() const { return tileBaseTexture_; }
    Atmosphere *atmosphere() const { return atmosphere_.get(); }
    const std::shared_ptr<SphereMesh> &sunMesh() const { return sunMesh_; }
    // Both exist once the map has a renderer.
    LabelManager *labelManager() const { return labelManager_.get(); }
    LocationManager *locationManager() const { return locationManager_.get(); }

    // The application's meshes, drawn every frame in identifier order.
    const std::map<std::string, std::shared_ptr<Mesh>> &persistentMeshes() const { return persistentMeshes_; }
    // Replaces any mesh under the identifier. Neither call asks for a redraw.
    void addPersistentMesh(const std::string &identifier, std::shared_ptr<Mesh> mesh);
    void removePersistentMesh(const std::string &identifier);
    MapCamera &camera() const;
    const std::shared_ptr<MapCamera> &sharedCamera() const { return camera_; }
    Light &sun() { return sun_; }
    const Light &sun() const { return sun_; }

    bool arActive() const { return arActive_; }
    // Present while augmented reality runs.
    ARManager *arManager() const { return arManager_.get(); }
    // Puts the map on a table around `latLon`, tracked by `session` (by a session on the options'
    // camera when none is given). Nothing while AR runs or without a renderer.
    void startAR(const LatLon &latLon, std::shared_ptr<ARSession> session = nullptr);
    // Ends AR and gives the globe back as it was; nothing when AR is off.
    void stopAR();

    const std::shared_ptr<Marker> &selectedMarker() const { return selectedMarker_; }
    // The selection sequence: will-select, store, flags, did-select, redraw. Any thread: from
    // another one the whole sequence runs later in one main-queue block, and not at all once the
    // map is gone.
    void setSelectedMarker(std::shared_ptr<Marker> marker);
    bool hideUnselectedMarkers() const { return hideUnselectedMarkers_; }
    void setHideUnselectedMarkers(bool hide) { hideUnselectedMarkers_ = hide; }
    bool showSelectionHighlight() const { return showSelectionHighlight_; }
    void setShowSelectionHighlight(bool show) { showSelectionHighlight_ = show; }

    // The view's size in points (initially the creation size); picked up at the start of the next frame.
    const Vector2 &bounds() const { return bounds_; }
    void setBounds(const Vector2 &bounds) { bounds_ = bounds; }
    bool needsRedraw() const { return needsRedraw_.load(); }
    void setNeedsRedraw(bool needsRedraw) { needsRedraw_.store(needsRedraw); }
    MapType type() const { return type_; }
    double pixelScale() const { return pixelScale_; }
    void setPixelScale(double scale) { pixelScale_ = scale; }

    bool isTerrainEnabled() const { return isTerrainEnabled_; }
    void setTerrainEnabled(bool enabled) { isTerrainEnabled_ = enabled; }
    bool isDynamicSunEnabled() const { return isDynamicSunEnabled_; }
    void setDynamicSunEnabled(bool enabled) { isDynamicSunEnabled_ = enabled; }
    bool isWireframeModeEnabled() const { return isWireframeModeEnabled_; }
    void setWireframeModeEnabled(bool enabled) { isWireframeModeEnabled_ = enabled; }

    // One frame of scene work, in this order: camera, tile quadtree, markers, labels, sun; while AR
    // runs, the AR manager's update instead of the first four. The view calls it once per display
    // refresh.
    void update(double deltaTime);
    // Requests a draw (and a camera matrix rebuild when `cameraChanged`). Any thread, never
    // blocking: from another thread the camera change is picked up at the start of the next frame.
    void markAsDirty(bool cameraChanged);

private:
    void placeSun();
    void createSkybox();

    void selectMarkerOnMainThread(std::shared_ptr<Marker> marker);

    std::weak_ptr<QZMapDelegate> delegate_;
    std::shared_ptr<GPUView> metalView_;
    MapOptions options_;
    std::unique_ptr<MapRenderer> renderer_;
    std::unique_ptr<MarkerManager> markerManager_;
    std::shared_ptr<GlobeProjection> projection_;
    std::unique_ptr<MapTileQuadtree> tileQuadtree_;
    std::shared_ptr<MapTileImageCache> tileImageCache_;
    std::unique_ptr<Skybox> skybox_;
    std::unique_ptr<Atmosphere> atmosphere_;
    Light sun_;
    std::shared_ptr<SphereMesh> sunMesh_;
    std::unique_ptr<PoleCapMesh> northPoleMesh_;
    std::unique_ptr<PoleCapMesh> southPoleMesh_;
    // The location manager goes first: it hands its place to the label manager.
    std::unique_ptr<LabelManager> labelManager_;
    std::unique_ptr<LocationManager> locationManager_;
    std::shared_ptr<Texture> noTileTexture_;
    std::shared_ptr<Texture> tileBaseTexture_;
    bool arActive_ = false;
    std::shared_ptr<ARManager> arManager_;
    std::map<std::string, std::shared_ptr<Mesh>> persistentMeshes_;
    std::shared_ptr<MapCamera> camera_;
    std::shared_ptr<Marker> selectedMarker_;
    bool hideUnselectedMarkers_ = false;
    bool showSelectionHighlight_ = true;
    Vector2 bounds_;
    std::atomic<bool> needsRedraw_{true};
    std::atomic<bool> cameraChangeRequested_{false};
    MapType type_ = MapType::Satellite;
    double pixelScale_ = 1.0;
    bool isTerrainEnabled_ = false;
    bool isDynamicSunEnabled_ = false;
    bool isWireframeModeEnabled_ = false;
    // Expires with the map: main-queue blocks posted for it check it before they run.
    std::shared_ptr<Map *> lifetime_ = std::make_shared<Map *>(this);
};

} // namespace qz
