#pragma once

#include "Camera/MapCameraState.h"
#include "MapOptions.h"
#include "Platform/FrameLog.h"
#include "Platform/WheelZoom.h"

#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QPointF>
#include <QSize>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QNativeGestureEvent;
class QTouchEvent;

namespace qz {
class GPUDevice;
class GPUView;
class MapCamera;
class Marker;
class QZMapDelegate;
class QZMapView;
} // namespace qz

namespace quorza {

class PlaneManager;

// The globe in a Qt window: hosts the engine's map view in an OpenGL ES 3.1 widget, drives its
// frame loop from a 30 Hz timer and turns touches, mouse, wheel and trackpad gestures into the
// map's gestures. Live traffic from the flight-data service at `feedURL` (none when empty) flies
// over it; a click on an aircraft selects it and shows its flight path. Without a usable GL
// context it stays an empty, dark widget and says why once.
class MapWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit MapWidget(qz::MapOptions mapOptions, std::string feedURL = {}, QWidget *parent = nullptr);
    ~MapWidget() override;

    // None until the widget was first shown with a working GL context.
    qz::QZMapView *mapView() const { return mapView_.get(); }
    // None without a map view or a flight-data service.
    PlaneManager *planeManager() const { return planeManager_.get(); }
    // Turns the user's location on once the map exists (a configured source flies the camera there).
    void setShowsUserLocationAtStart(bool show) { showsUserLocationAtStart_ = show; }
    // Called after each change of the map's selection, with the new one (none when cleared).
    using SelectionHandler = std::function<void(const std::shared_ptr<qz::Marker> &)>;
    void setSelectionHandler(SelectionHandler handler);
    // Places the camera at a rebuild of its matrices instead of the free orbit view when it returns true.
    using CameraHandler = std::function<bool(qz::MapCamera &)>;
    void setCameraHandler(CameraHandler handler);
    // Whether a click selects the aircraft under it (the default); while augmented reality runs
    // clicks go to its manager either way.
    void setClickSelectsAircraft(bool selects) { clickSelectsAircraft_ = selects; }
    // Called once per frame, before the map updates.
    void setFrameHandler(std::function<void()> handler) { frameHandler_ = std::move(handler); }

protected:
    void initializeGL() override;
    void paintGL() override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // What a held mouse button does; a right-drag picks tilt or rotation by its first movement.
    enum class MouseDrag { none, pan, undecided, tilt, rotation };

    void tick();
    // The framebuffer and its size in pixels that a frame went into: a new one needs a frame.
    struct DrawnFramebuffer {
        unsigned framebuffer = 0;
        QSize pixels;
        bool operator==(const DrawnFramebuffer &) const = default;
    };
    DrawnFramebuffer currentFramebuffer() const;
    // Draws the map into the widget's framebuffer; false when no frame could be drawn. GL context current.
    bool drawFrame();
    void drainMainQueue();
    static void drainMainQueueOnMainThread();
    void releaseEngine();
    void reportFailure(const QString &reason);
    void syncBounds();
    double seconds() const;

    void handleTouch(QTouchEvent *event);
    void cancelTouches();
    void handleNativeGesture(QNativeGestureEvent *event);
    void endWheelPinch();
    void endMouseDrag();
    void selectAircraftAt(const QPointF &position);

    QTimer frameTimer_;
    QTimer wheelEndTimer_;
    QElapsedTimer clock_;
    std::shared_ptr<qz::GPUDevice> device_;
    std::shared_ptr<qz::GPUView> gpuView_;
    std::shared_ptr<qz::QZMapView> mapView_;
    std::shared_ptr<qz::QZMapDelegate> cameraDelegate_;
    std::function<void()> frameHandler_;
    std::shared_ptr<PlaneManager> planeManager_;
    std::string feedURL_;
    // The view kept across a lost context.
    std::optional<qz::MapCameraState> savedCamera_;
    double savedHeading_ = 0;
    bool painting_ = false;
    // Where the last frame went.
    std::optional<DrawnFramebuffer> drawnFramebuffer_;
    FrameLog frameLog_ = FrameLog::fromEnvironment();
    bool failed_ = false;
    QLabel *failureLabel_ = nullptr;
    int ticksWithoutContext_ = 0;
    qz::MapOptions mapOptions_;
    bool showsUserLocationAtStart_ = false;
    bool clickSelectsAircraft_ = true;

    std::map<int, QPointF> touches_;
    MouseDrag mouseDrag_ = MouseDrag::none;
    Qt::MouseButton dragButton_ = Qt::NoButton;
    QPointF pressPosition_;
    WheelZoom wheelZoom_;
    double lastWheelTime_ = 0;
    double nativeScale_ = 1;
    double nativeRotation_ = 0;
};

} // namespace quorza
