#pragma once

#include "Camera/MapCameraState.h"
#include "MapOptions.h"
#include "Platform/WheelZoom.h"

#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QPointF>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QNativeGestureEvent;
class QTouchEvent;

namespace qz {
class GPUDevice;
class GPUView;
class QZMapDelegate;
class QZMapView;
} // namespace qz

namespace quorza {

// The globe in a Qt window: hosts the engine's map view in an OpenGL ES 3.1 widget, drives its
// frame loop from a 30 Hz timer and turns touches, mouse, wheel and trackpad gestures into the
// map's gestures. Without a usable GL context it stays an empty, dark widget and says why once.
class MapWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit MapWidget(qz::MapOptions mapOptions, QWidget *parent = nullptr);
    ~MapWidget() override;

    // None until the widget was first shown with a working GL context.
    qz::QZMapView *mapView() const { return mapView_.get(); }
    // Turns the user's location on once the map exists (a configured source flies the camera there).
    void setShowsUserLocationAtStart(bool show) { showsUserLocationAtStart_ = show; }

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

    QTimer frameTimer_;
    QTimer wheelEndTimer_;
    QElapsedTimer clock_;
    std::shared_ptr<qz::GPUDevice> device_;
    std::shared_ptr<qz::GPUView> gpuView_;
    std::shared_ptr<qz::QZMapView> mapView_;
    std::shared_ptr<qz::QZMapDelegate> cameraDelegate_;
    // The view kept across a lost context.
    std::optional<qz::MapCameraState> savedCamera_;
    double savedHeading_ = 0;
    bool painting_ = false;
    bool failed_ = false;
    QLabel *failureLabel_ = nullptr;
    int ticksWithoutContext_ = 0;
    qz::MapOptions mapOptions_;
    bool showsUserLocationAtStart_ = false;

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
