#include "Platform/MapWidget.h"

#include "AR/ARManager.h"
#include "AirlineColors.h"
#include "Airports/AirportLabels.h"
#include "Airports/AirportManager.h"
#include "Camera/MapCamera.h"
#include "Map.h"
#include "Math/Constants.h"
#include "NetworkManager.h"
#include "PlaneManager.h"
#include "Platform/Bundle.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPUView.h"
#include "Platform/Gestures/PanGestureRecognizer.h"
#include "Platform/Gestures/PinchGestureRecognizer.h"
#include "Platform/Gestures/RotationGestureRecognizer.h"
#include "Platform/Gestures/TwoFingerDragGestureRecognizer.h"
#include "Platform/QZMapView.h"
#include "Platform/StartView.h"
#include "Renderer/Model/MarkerManager.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>
#include <iostream>
#include <numbers>
#include <utility>
#include <vector>

namespace quorza {

namespace {
constexpr int FRAME_INTERVAL_MS = 33; // 30 frames a second
// A right-drag is read as tilt or rotation once it has moved this far (pixels in points).
constexpr double DRAG_DECISION_DISTANCE = 4;
// A horizontal drag across the whole view turns the globe by half a turn.
constexpr double ROTATION_PER_VIEW_WIDTH = std::numbers::pi;
// How long a visible widget may go without a GL context before that counts as a failure.
constexpr int TICKS_BEFORE_CONTEXT_FAILURE = 60;

// The widget whose GL context the main queue's work may need; main thread only.
MapWidget *mainQueueHost = nullptr;

qz::Vector2 toVector(const QPointF &point) {
    return qz::Vector2(point.x(), point.y());
}

// The free orbit view: the camera's height, tilt and heading around the point under the centre;
// selection changes go to the widget's handler.
class OrbitCameraDelegate : public qz::QZMapDelegate {
public:
    void didSelectMarker(const std::shared_ptr<qz::Marker> &marker) override {
        if (selectionHandler)
            selectionHandler(marker);
    }
    void willUpdateCamera(qz::MapCamera &camera) override {
        const auto &animation = camera.animation();
        if (animation && animation->overridesCameraUpdates())
            return;
        if (!cameraHandler || !cameraHandler(camera))
            camera.applyOrbitMatrices();
    }

    MapWidget::SelectionHandler selectionHandler;
    MapWidget::CameraHandler cameraHandler;
};
} // namespace

MapWidget::MapWidget(qz::MapOptions mapOptions, std::string feedURL, QWidget *parent)
    : QOpenGLWidget(parent), cameraDelegate_(std::make_shared<OrbitCameraDelegate>()),
      feedURL_(std::move(feedURL)), mapOptions_(std::move(mapOptions)) {
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    // The map is drawn in the frame tick and kept in the framebuffer: the window recomposes for
    // every change of a widget laid over the map, and must not draw the whole map again for it.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setMinimumSize(64, 64);
    clock_.start();

    frameTimer_.setTimerType(Qt::PreciseTimer);
    frameTimer_.setInterval(FRAME_INTERVAL_MS);
    connect(&frameTimer_, &QTimer::timeout, this, &MapWidget::tick);
    frameTimer_.start();

    wheelEndTimer_.setSingleShot(true);
    wheelEndTimer_.setInterval(WheelZoom::BURST_GAP_MS);
    connect(&wheelEndTimer_, &QTimer::timeout, this, &MapWidget::endWheelPinch);

    // Work queued for the main thread (tile imagery, mostly) runs from the Qt event loop.
    mainQueueHost = this;
    qz::MainQueue::shared().setWakeUpHandler([] {
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, &MapWidget::drainMainQueueOnMainThread,
                                      Qt::QueuedConnection);
    });
}

MapWidget::~MapWidget() {
    qz::MainQueue::shared().setWakeUpHandler(nullptr);
    if (mainQueueHost == this)
        mainQueueHost = nullptr;
    releaseEngine();
}

void MapWidget::setSelectionHandler(SelectionHandler handler) {
    static_cast<OrbitCameraDelegate &>(*cameraDelegate_).selectionHandler = std::move(handler);
}

void MapWidget::setCameraHandler(CameraHandler handler) {
    static_cast<OrbitCameraDelegate &>(*cameraDelegate_).cameraHandler = std::move(handler);
}

double MapWidget::seconds() const {
    return static_cast<double>(clock_.nsecsElapsed()) / 1e9;
}

void MapWidget::initializeGL() {
    // A lost context is destroyed and a new one initialised: the engine goes with the old one.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &MapWidget::releaseEngine,
            Qt::DirectConnection);

    device_ = qz::GPUDevice::createWithCurrentContext();
    if (!device_) {
        const QSurfaceFormat format = context()->format();
        reportFailure(tr("OpenGL ES 3.1 is not available (the context offers %1 %2.%3)")
                          .arg(format.renderableType() == QSurfaceFormat::OpenGLES
                                   ? QStringLiteral("OpenGL ES")
                                   : QStringLiteral("OpenGL"))
                          .arg(format.majorVersion())
                          .arg(format.minorVersion()));
        return;
    }
    const double scale = devicePixelRatioF();
    gpuView_ = std::make_shared<qz::GPUView>(device_, qRound(width() * scale), qRound(height() * scale),
                                             defaultFramebufferObject());
    mapView_ = qz::QZMapView::create(gpuView_, width(), height(), scale, mapOptions_);
    drawnFramebuffer_.reset();
    mapView_->setDelegate(cameraDelegate_);
    mapView_->setDrawRequestHandler([this] {
        // A widget that is not on screen draws when its window is exposed again.
        const QWindow *window = this->window()->windowHandle();
        if (!isVisible() || !window || !window->isExposed())
            drawnFramebuffer_.reset();
        else if (drawFrame() && !painting_)
            update();
    });
    qz::MapCamera &camera = mapView_->camera();
    if (savedCamera_) {
        camera.restoreSnapshot(*savedCamera_);
        camera.setHeading(savedHeading_);
        mapView_->markAsDirty();
    } else {
        camera.lookAt(START_VIEW);
    }
    if (!feedURL_.empty())
        planeManager_ = PlaneManager::create(mapView_->map(), NetworkManager::shared(), feedURL_,
                                             PlaneModelSets::load(mapView_->map()),
                                             AirlineColors::load(qz::Bundle::main()));
    AirportManager &airports = AirportManager::shared();
    if (airports.airports().empty())
        airports.loadAirports();
    AirportLabels::addTo(mapView_->map(), airports);
    if (std::exchange(showsUserLocationAtStart_, false))
        mapView_->toggleShowingUserLocation();
}

void MapWidget::releaseEngine() {
    if (!mapView_)
        return;
    makeCurrent();
    savedCamera_ = mapView_->camera().snapshot();
    savedHeading_ = mapView_->camera().heading();
    // The traffic goes with the map it flies over; a new context brings both back.
    planeManager_.reset();
    mapView_.reset();
    gpuView_.reset();
    device_->performDeferredWork();
    device_.reset();
    doneCurrent();
}

void MapWidget::reportFailure(const QString &reason) {
    if (failed_)
        return;
    failed_ = true;
    std::cerr << "quorza3d: " << reason.toStdString() << ": the globe cannot be drawn\n";
    failureLabel_ = new QLabel(tr("The globe cannot be drawn: %1.").arg(reason), this);
    failureLabel_->setAlignment(Qt::AlignCenter);
    failureLabel_->setWordWrap(true);
    failureLabel_->setStyleSheet(
        QStringLiteral("QLabel { background: #0b1526; color: white; font-size: 16px; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(failureLabel_);
    failureLabel_->show();
}

void MapWidget::syncBounds() {
    const double scale = devicePixelRatioF();
    const qz::Vector2 size(width(), height());
    if (mapView_->bounds() == size && mapView_->pixelScale() == scale)
        return;
    mapView_->setBounds(size, scale);
}

void MapWidget::tick() {
    if (!mapView_) {
        if (isVisible() && !isValid() && ++ticksWithoutContext_ == TICKS_BEFORE_CONTEXT_FAILURE)
            reportFailure(tr("no OpenGL ES 3.1 context could be made"));
        return;
    }
    // The engine's GL work happens on this thread, with this widget's context current.
    makeCurrent();
    qz::MainQueue::shared().drain();
    syncBounds();
    // Every frame rather than only when the camera rebuilds its matrices: with a still camera and
    // no aircraft in sight (the service down at start) the polls would otherwise stop.
    if (planeManager_)
        planeManager_->tick();
    if (frameHandler_)
        frameHandler_();
    mapView_->update();
    doneCurrent();
}

void MapWidget::drainMainQueueOnMainThread() {
    if (mainQueueHost)
        mainQueueHost->drainMainQueue();
    else
        qz::MainQueue::shared().drain();
}

void MapWidget::drainMainQueue() {
    if (!mapView_) {
        qz::MainQueue::shared().drain();
        return;
    }
    makeCurrent();
    qz::MainQueue::shared().drain();
    doneCurrent();
}

MapWidget::DrawnFramebuffer MapWidget::currentFramebuffer() const {
    const double scale = devicePixelRatioF();
    return DrawnFramebuffer{defaultFramebufferObject(),
                            QSize(qRound(width() * scale), qRound(height() * scale))};
}

bool MapWidget::drawFrame() {
    // The widget's framebuffer is new after a resize, and its size follows the screen's scale.
    const DrawnFramebuffer target = currentFramebuffer();
    gpuView_->setTargetFramebuffer(target.framebuffer);
    gpuView_->setDrawableSize(target.pixels.width(), target.pixels.height());
    if (!mapView_->draw())
        return false;
    drawnFramebuffer_ = target;
    frameLog_.frame();
    return true;
}

// Called when the window composes a new picture of the widget: after a frame drawn in the tick,
// or when the framebuffer is new (shown for the first time, resized) and holds no frame yet.
void MapWidget::paintGL() {
    if (!mapView_) {
        QOpenGLFunctions *gl = context()->functions();
        gl->glClearColor(0.04f, 0.08f, 0.15f, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    painting_ = true;
    const double scale = devicePixelRatioF();
    const bool resized =
        !(mapView_->bounds() == qz::Vector2(width(), height())) || mapView_->pixelScale() != scale;
    syncBounds();
    // A resized view draws this frame at its new shape rather than the old one stretched.
    if (resized || !mapView_->camera().sceneState())
        mapView_->update();
    if (drawnFramebuffer_ != currentFramebuffer())
        drawFrame();
    painting_ = false;
}

bool MapWidget::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *touchEvent = static_cast<QTouchEvent *>(event);
        // Touchpads report their fingers too; they come as wheel and native gestures instead.
        if (touchEvent->device()->type() != QInputDevice::DeviceType::TouchScreen)
            break;
        handleTouch(touchEvent);
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        cancelTouches();
        event->accept();
        return true;
    case QEvent::NativeGesture:
        handleNativeGesture(static_cast<QNativeGestureEvent *>(event));
        event->accept();
        return true;
    default:
        break;
    }
    return QOpenGLWidget::event(event);
}

void MapWidget::handleTouch(QTouchEvent *event) {
    if (!mapView_)
        return;
    std::vector<qz::GestureTouch> began, moved, ended;
    for (const QEventPoint &point : event->points()) {
        const qz::GestureTouch touch{point.id(), toVector(point.position())};
        switch (point.state()) {
        case QEventPoint::Pressed:
            began.push_back(touch);
            touches_[point.id()] = point.position();
            break;
        case QEventPoint::Updated:
            moved.push_back(touch);
            touches_[point.id()] = point.position();
            break;
        case QEventPoint::Released:
            ended.push_back(touch);
            touches_.erase(point.id());
            break;
        default:
            break;
        }
    }
    const double now = seconds();
    if (!began.empty())
        mapView_->touchesBegan(began, now);
    if (!moved.empty())
        mapView_->touchesMoved(moved, now);
    if (!ended.empty())
        mapView_->touchesEnded(ended, now);
}

void MapWidget::cancelTouches() {
    if (!mapView_ || touches_.empty())
        return;
    std::vector<qz::GestureTouch> cancelled;
    for (const auto &[identifier, position] : touches_)
        cancelled.push_back({identifier, toVector(position)});
    touches_.clear();
    mapView_->touchesCancelled(cancelled, seconds());
}

void MapWidget::mousePressEvent(QMouseEvent *event) {
    if (!mapView_ || mouseDrag_ != MouseDrag::none)
        return;
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    if (event->button() == Qt::LeftButton && !shift) {
        mouseDrag_ = MouseDrag::pan;
        pressPosition_ = event->position();
        mapView_->panGestureRecognizer().beginDirectGesture(toVector(event->position()), seconds());
    } else if (event->button() == Qt::RightButton || (event->button() == Qt::LeftButton && shift)) {
        mouseDrag_ = MouseDrag::undecided;
        pressPosition_ = event->position();
    } else {
        return;
    }
    dragButton_ = event->button();
    event->accept();
}

void MapWidget::mouseMoveEvent(QMouseEvent *event) {
    if (!mapView_)
        return;
    const QPointF position = event->position();
    const double now = seconds();
    if (mouseDrag_ == MouseDrag::undecided) {
        const QPointF moved = position - pressPosition_;
        if (std::hypot(moved.x(), moved.y()) < DRAG_DECISION_DISTANCE)
            return;
        if (std::abs(moved.y()) >= std::abs(moved.x())) {
            mouseDrag_ = MouseDrag::tilt;
            mapView_->pitchGestureRecognizer().beginDirectGesture(toVector(pressPosition_), now);
        } else {
            mouseDrag_ = MouseDrag::rotation;
            mapView_->rotationGestureRecognizer().beginDirectGesture(toVector(rect().center()), now);
        }
    }
    switch (mouseDrag_) {
    case MouseDrag::pan:
        mapView_->panGestureRecognizer().updateDirect(toVector(position), now);
        break;
    case MouseDrag::tilt:
        mapView_->pitchGestureRecognizer().updateDirect(toVector(position), now);
        break;
    case MouseDrag::rotation: {
        const double rotation =
            (position.x() - pressPosition_.x()) / std::max(width(), 1) * ROTATION_PER_VIEW_WIDTH;
        mapView_->rotationGestureRecognizer().updateDirect(rotation, toVector(rect().center()), now);
        break;
    }
    default:
        break;
    }
    event->accept();
}

void MapWidget::mouseReleaseEvent(QMouseEvent *event) {
    // The gesture ends when the button that started it goes up.
    if (mouseDrag_ != MouseDrag::none && event->button() == dragButton_) {
        const QPointF moved = event->position() - pressPosition_;
        const bool click =
            mouseDrag_ == MouseDrag::pan && std::hypot(moved.x(), moved.y()) < DRAG_DECISION_DISTANCE;
        endMouseDrag();
        if (click)
            selectAircraftAt(event->position());
    }
    event->accept();
}

void MapWidget::selectAircraftAt(const QPointF &position) {
    if (!mapView_)
        return;
    if (qz::ARManager *ar = mapView_->arActive() ? mapView_->arManager() : nullptr) {
        ar->handleTap(toVector(position));
        return;
    }
    if (!clickSelectsAircraft_)
        return;
    // Empty sky or globe clears the selection.
    mapView_->selectMarker(mapView_->markerManager().markerAtPoint(toVector(position)));
}

void MapWidget::endMouseDrag() {
    if (mapView_) {
        const double now = seconds();
        switch (mouseDrag_) {
        case MouseDrag::pan:
            mapView_->panGestureRecognizer().endDirectGesture(now);
            break;
        case MouseDrag::tilt:
            mapView_->pitchGestureRecognizer().endDirectGesture(now);
            break;
        case MouseDrag::rotation:
            mapView_->rotationGestureRecognizer().endDirectGesture(now);
            break;
        default:
            break;
        }
    }
    mouseDrag_ = MouseDrag::none;
}

void MapWidget::wheelEvent(QWheelEvent *event) {
    event->accept();
    if (!mapView_)
        return;
    // Trackpads that scroll by pixels say so; a wheel notch is 120 eighths of a degree.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    lastWheelTime_ = seconds();
    wheelZoom_.scroll(mapView_->pinchGestureRecognizer(), notches, toVector(event->position()),
                      lastWheelTime_);
    wheelEndTimer_.start();
}

void MapWidget::endWheelPinch() {
    if (mapView_)
        wheelZoom_.endBurst(mapView_->pinchGestureRecognizer(), lastWheelTime_);
}

void MapWidget::handleNativeGesture(QNativeGestureEvent *event) {
    if (!mapView_)
        return;
    const qz::Vector2 location = toVector(event->position());
    const double now = seconds();
    qz::PinchGestureRecognizer &pinch = mapView_->pinchGestureRecognizer();
    qz::RotationGestureRecognizer &rotation = mapView_->rotationGestureRecognizer();
    switch (event->gestureType()) {
    case Qt::ZoomNativeGesture:
        if (!pinch.isDirect()) {
            wheelEndTimer_.stop();
            nativeScale_ = 1;
            pinch.beginDirectGesture(location, now);
        }
        nativeScale_ *= 1 + event->value();
        pinch.updateDirect(nativeScale_, location, now);
        break;
    case Qt::RotateNativeGesture:
        if (!rotation.isDirect()) {
            nativeRotation_ = 0;
            rotation.beginDirectGesture(location, now);
        }
        nativeRotation_ += event->value() * qz::DEG2RAD;
        rotation.updateDirect(nativeRotation_, location, now);
        break;
    case Qt::EndNativeGesture:
        if (pinch.isDirect())
            pinch.endDirectGesture(now);
        if (rotation.isDirect() && mouseDrag_ != MouseDrag::rotation)
            rotation.endDirectGesture(now);
        break;
    default:
        break;
    }
}

} // namespace quorza
