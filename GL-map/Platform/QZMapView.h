#pragma once

#include "MapOptions.h"
#include "MapType.h"
#include "Math/Constants.h"
#include "Math/LatLon.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Platform/Gestures/GestureRecognizer.h"
#include "Platform/Image/Image.h"
#include "Platform/QZMapDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qz {

class ARManager;
class ARSession;
class GPUView;
class LabelManager;
class LocationManager;
class Map;
class MapCamera;
class MapRenderer;
class Marker;
class MarkerManager;
class Mesh;
class PanGestureHandler;
class PanGestureRecognizer;
class PinchGestureHandler;
class PinchGestureRecognizer;
class PitchGestureHandler;
class Projection;
class RotationGestureHandler;
class RotationGestureRecognizer;
class TwoFingerDragGestureRecognizer;

// The engine's one entry point for a host program. It owns the globe scene and the four map
// gestures, and knows nothing of any window toolkit: the host hands it a drawing surface and its
// size, calls update() from a 30 Hz timer, draws when asked, and feeds it touches (or drives the
// recognisers directly from a mouse). Main thread only; everything that touches the GPU runs
// with the host's GL context current.
class QZMapView : public QZMapDelegate, public std::enable_shared_from_this<QZMapView> {
public:
    // `view` must have a GPU device. Width and height are the bounds in points; `pixelScale` is
    // pixels per point; `options` say where the imagery comes from (none by default).
    static std::shared_ptr<QZMapView> create(std::shared_ptr<GPUView> view, double width, double height,
                                             double pixelScale = 1, MapOptions options = {});
    ~QZMapView() override;
    QZMapView(const QZMapView &) = delete;
    QZMapView &operator=(const QZMapView &) = delete;

    std::shared_ptr<QZMapDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QZMapDelegate> delegate) { delegate_ = std::move(delegate); }

    Map &map() const { return *map_; }
    MapCamera &camera() const;
    const Projection &projection() const;
    MapRenderer &renderer() const;
    LabelManager &labelManager() const;
    MarkerManager &markerManager() const;
    LocationManager &locationManager() const;
    bool arActive() const;

    const std::shared_ptr<Marker> &selectedMarker() const;
    void selectMarker(std::shared_ptr<Marker> marker);
    bool hideUnselectedMarkers() const;
    void setHideUnselectedMarkers(bool hide);
    bool showSelectionHighlight() const;
    void setShowSelectionHighlight(bool show);

    bool isShowingLocationMarker() const;
    // The user's location control.
    void toggleShowingUserLocation();

    // Always satellite imagery.
    MapType type() const { return MapType::Satellite; }
    void setType(MapType) {}

    bool gesturesEnabled() const { return gesturesEnabled_; }
    // Enabling also stops a camera animation that may be cancelled, so the user takes over at once.
    void setGesturesEnabled(bool enabled);
    // Kept for the host; each gesture handler has its own inertia switch.
    bool gestureInertiaEnabled() const { return gestureInertiaEnabled_; }
    void setGestureInertiaEnabled(bool enabled) { gestureInertiaEnabled_ = enabled; }

    void addPersistentMesh(const std::string &identifier, std::shared_ptr<Mesh> mesh);
    void removePersistentMesh(const std::string &identifier);
    void markAsDirty();

    // The globe point under a point of the view (points, origin top-left); none off the globe.
    std::optional<Vector3> mapPointForScreenPoint(const Vector2 &point) const;
    static constexpr double scaledMeters(double meters) { return meters * METER_SCALE; }

    // Augmented reality around `latLon`, tracked by `session` or by a session on the options'
    // camera; nothing while it runs. The host keeps the screen awake meanwhile.
    void startAR(const LatLon &latLon, std::shared_ptr<ARSession> session = nullptr);
    // Back to the globe as it was; nothing when AR is off.
    void stopAR();
    // Present while AR runs.
    ARManager *arManager() const;

    // The last frame drawn, as RGBA rows from the top; none before the first frame. Reads the
    // drawable back, so the host's GL context must be current.
    std::optional<Image> snapshot();

    // While paused, update() does nothing. The frame after resuming is a frame of no time.
    void pauseRendering() { renderingPaused_ = true; }
    void resumeRendering();
    bool isRenderingPaused() const { return renderingPaused_; }

    // Host side.

    const Vector2 &bounds() const;
    double pixelScale() const;
    // The view's new size in points and pixels per point; the drawable follows, and the next
    // frame picks up the new aspect ratio.
    void setBounds(const Vector2 &size, double pixelScale);
    // Called from update() when the scene needs drawing, instead of drawing at once: a toolkit
    // that draws in its own paint events schedules one and calls draw() from it.
    void setDrawRequestHandler(std::function<void()> handler) { drawRequestHandler_ = std::move(handler); }
    // The display-link tick: one frame of scene work, then a draw if the scene needs one.
    void update();
    // Draws the scene into the view's drawable and presents it; false when no frame could be drawn
    // (before the first update()).
    bool draw();

    // Touch events of the view, passed to every recogniser.
    void touchesBegan(std::span<const GestureTouch> touches, double timestamp);
    void touchesMoved(std::span<const GestureTouch> touches, double timestamp);
    void touchesEnded(std::span<const GestureTouch> touches, double timestamp);
    void touchesCancelled(std::span<const GestureTouch> touches, double timestamp);

    // For a host that maps a mouse or trackpad onto the gestures with their direct API.
    PanGestureRecognizer &panGestureRecognizer() const { return *panGestureRecognizer_; }
    PinchGestureRecognizer &pinchGestureRecognizer() const { return *pinchGestureRecognizer_; }
    RotationGestureRecognizer &rotationGestureRecognizer() const { return *rotationGestureRecognizer_; }
    TwoFingerDragGestureRecognizer &pitchGestureRecognizer() const { return *pitchGestureRecognizer_; }
    PanGestureHandler &panGestureHandler() const { return *panGestureHandler_; }
    PinchGestureHandler &pinchGestureHandler() const { return *pinchGestureHandler_; }
    RotationGestureHandler &rotationGestureHandler() const { return *rotationGestureHandler_; }
    PitchGestureHandler &pitchGestureHandler() const { return *pitchGestureHandler_; }

    // The map's delegate calls, passed on to this view's delegate.
    void *presentingViewController(QZMapView *forMapView) override;
    void willSelectMarker(const std::shared_ptr<Marker> &marker) override;
    void didSelectMarker(const std::shared_ptr<Marker> &marker) override;
    // Without a delegate of its own the view sets the free orbit view, unless the running
    // animation sets the matrices itself.
    void willUpdateCamera(MapCamera &camera) override;
    void willRenderCamera(MapCamera &camera) override;
    void mapViewDidLoad() override;

private:
    QZMapView(std::shared_ptr<GPUView> view, double width, double height, double pixelScale,
              MapOptions options);
    void createGestures();
    std::vector<GestureRecognizer *> recognizers() const;

    std::weak_ptr<QZMapDelegate> delegate_;
    std::shared_ptr<GPUView> view_;
    std::unique_ptr<Map> map_;
    // Seconds on a steady clock; 0 until the first tick.
    double lastFrameUpdateTime_ = 0;
    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer_;
    std::shared_ptr<TwoFingerDragGestureRecognizer> pitchGestureRecognizer_;
    std::shared_ptr<PinchGestureRecognizer> pinchGestureRecognizer_;
    std::shared_ptr<RotationGestureRecognizer> rotationGestureRecognizer_;
    std::shared_ptr<PinchGestureHandler> pinchGestureHandler_;
    std::shared_ptr<PanGestureHandler> panGestureHandler_;
    std::shared_ptr<PitchGestureHandler> pitchGestureHandler_;
    std::shared_ptr<RotationGestureHandler> rotationGestureHandler_;
    bool gestureInertiaEnabled_ = true;
    bool gesturesEnabled_ = true;
    bool renderingPaused_ = false;
    std::function<void()> drawRequestHandler_;
};

// The named PNG image of the engine's resource bundle; none when absent or undecodable.
std::optional<Image> frameworkImage(const std::string &name);
// The bytes of `name.extension` in the engine's resource bundle; none when absent or unreadable.
std::optional<std::vector<std::uint8_t>> frameworkImageData(const std::string &name,
                                                            const std::string &extension);

} // namespace qz
