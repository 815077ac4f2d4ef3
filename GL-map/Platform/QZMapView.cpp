/*
 * Ties a host program to a Map: it builds the map with its gesture recognisers and handlers, then
 * passes calls both ways. Touches go to the recognisers, whose actions run handlers that were
 * given the map. On each tick update() advances the map by the time passed, then draws or asks the
 * host to draw; the redraw flag held by the map links it to draw(). Calls from the map come back
 * through the delegate methods and go on to the host's delegate while that is alive.
 */
#include "Platform/QZMapView.h"

#include "Camera/MapCamera.h"
#include "Camera/PanGestureHandler.h"
#include "Camera/PinchGestureHandler.h"
#include "Camera/PitchGestureHandler.h"
#include "Camera/RotationGestureHandler.h"
#include "Labels/LabelManager.h"
#include "Labels/LocationManager.h"
#include "Map.h"
#include "MapRenderer.h"
#include "Platform/Bundle.h"
#include "Platform/GPU/GPUDrawable.h"
#include "Platform/GPU/GPUView.h"
#include "Platform/Gestures/PanGestureRecognizer.h"
#include "Platform/Gestures/PinchGestureRecognizer.h"
#include "Platform/Gestures/RotationGestureRecognizer.h"
#include "Platform/Gestures/TwoFingerDragGestureRecognizer.h"
#include "Platform/Image/ImageDecoder.h"
#include "Support/Log.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

namespace qz {

namespace {
// Only differences between two readings mean anything. The steady clock does not jump when the
// system time is changed, so a frame's time cannot come out negative.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool isOver(const GestureRecognizer &recognizer) {
    return recognizer.state() == GestureRecognizerState::ended ||
           recognizer.state() == GestureRecognizerState::cancelled;
}

bool isInProgress(const GestureRecognizer &recognizer) {
    return recognizer.state() == GestureRecognizerState::began ||
           recognizer.state() == GestureRecognizerState::changed;
}
} // namespace

// The constructor is private, so std::make_shared could not reach it; hence the plain new.
std::shared_ptr<QZMapView> QZMapView::create(std::shared_ptr<GPUView> view, double width, double height,
                                             double pixelScale, MapOptions options) {
    auto mapView = std::shared_ptr<QZMapView>(
        new QZMapView(std::move(view), width, height, pixelScale, std::move(options)));
    // This has to wait until a shared_ptr owns the view: inside the constructor weak_from_this()
    // is still empty. Delegate calls made while the map is being constructed therefore do not
    // arrive here.
    mapView->map_->setDelegate(mapView->weak_from_this());
    return mapView;
}

QZMapView::QZMapView(std::shared_ptr<GPUView> view, double width, double height, double pixelScale,
                     MapOptions options)
    : view_(std::move(view)) {
    // Checked first, because the lines below use the view and hand it to the map.
    if (!view_ || !view_->device())
        qzFatalError("Metal is not supported on this device!");
    // Bounds are in points and the drawable is in pixels, rounded to the nearest whole one: 333
    // points at a scale of 1.5 are 499.5, which gives 500 pixels.
    view_->setDrawableSize(static_cast<int>(std::lround(width * pixelScale)),
                           static_cast<int>(std::lround(height * pixelScale)));
    map_ = std::make_unique<Map>(std::weak_ptr<QZMapDelegate>(), view_, width, height, pixelScale,
                                 std::move(options));
    // Must follow the creation of map_, which the handlers take by reference.
    createGestures();
}

// Defined here because the header only forward-declares Map, and unique_ptr needs the complete
// type to delete it.
QZMapView::~QZMapView() = default;

void QZMapView::createGestures() {
    panGestureRecognizer_ = std::make_shared<PanGestureRecognizer>();
    // A second finger is left to the pinch, rotation and tilt.
    panGestureRecognizer_->setMaximumNumberOfTouches(1);
    pinchGestureRecognizer_ = std::make_shared<PinchGestureRecognizer>();
    rotationGestureRecognizer_ = std::make_shared<RotationGestureRecognizer>();
    pitchGestureRecognizer_ = std::make_shared<TwoFingerDragGestureRecognizer>();

    // The handlers are given a reference to the map. map_ is declared before them in the class, so
    // the view releases its handlers first and the map after them; keep that order.
    panGestureHandler_ = std::make_shared<PanGestureHandler>(*map_, panGestureRecognizer_);
    pinchGestureHandler_ = std::make_shared<PinchGestureHandler>(*map_, pinchGestureRecognizer_);
    rotationGestureHandler_ = std::make_shared<RotationGestureHandler>(*map_, rotationGestureRecognizer_);
    pitchGestureHandler_ = std::make_shared<PitchGestureHandler>(*map_, pitchGestureRecognizer_);
    // Each handler receives this whole set, its own entry included, so all of them must exist
    // before the loop below runs.
    const GestureHandler::Gestures gestures = {{"pan", panGestureHandler_},
                                               {"pinch", pinchGestureHandler_},
                                               {"rotation", rotationGestureHandler_},
                                               {"pitch", pitchGestureHandler_}};

    const std::pair<GestureRecognizer *, GestureHandler *> routes[] = {
        {panGestureRecognizer_.get(), panGestureHandler_.get()},
        {pinchGestureRecognizer_.get(), pinchGestureHandler_.get()},
        {rotationGestureRecognizer_.get(), rotationGestureHandler_.get()},
        {pitchGestureRecognizer_.get(), pitchGestureHandler_.get()},
    };
    // Not a structured binding: clang 14 cannot capture one in a lambda.
    for (const auto &route : routes) {
        GestureHandler *handler = route.second;
        handler->setGestures(gestures);
        // The view owns both ends, so plain pointers outlive every call.
        route.first->setAction([this, handler](GestureRecognizer &recognizer) {
            // The flag is read on every report, so a change takes effect in the middle of a
            // gesture. If gestures are turned off during a pan, its further changes are dropped,
            // but its end still reaches abandon(), so the handler is not left with a gesture half
            // done.
            if (gesturesEnabled_)
                handler->handle();
            else if (isOver(recognizer))
                handler->abandon();
        });
    }

    // The tilt drag never joins a pan, pinch or rotation under way; they may join it.
    pitchGestureRecognizer_->setShouldBegin([this](const GestureRecognizer &) {
        return !isInProgress(*panGestureRecognizer_) && !isInProgress(*pinchGestureRecognizer_) &&
               !isInProgress(*rotationGestureRecognizer_);
    });
}

// This is also the order in which touches are delivered. The tilt drag comes last, so the other
// three have already handled an event when its should-begin test looks at their states.
std::vector<GestureRecognizer *> QZMapView::recognizers() const {
    return {panGestureRecognizer_.get(), pinchGestureRecognizer_.get(), rotationGestureRecognizer_.get(),
            pitchGestureRecognizer_.get()};
}

MapCamera &QZMapView::camera() const {
    return map_->camera();
}

const Projection &QZMapView::projection() const {
    return *map_->projection();
}

MapRenderer &QZMapView::renderer() const {
    return *map_->renderer();
}

// A reference cannot express a missing manager, so that case is a fatal error with a message
// instead of a null dereference.
LabelManager &QZMapView::labelManager() const {
    if (!map_->labelManager())
        qzFatalError("QZMapView: the map has no label manager");
    return *map_->labelManager();
}

// The location marker calls below go through here too, so they need a location manager just as
// much.
LocationManager &QZMapView::locationManager() const {
    if (!map_->locationManager())
        qzFatalError("QZMapView: the map has no location manager");
    return *map_->locationManager();
}

bool QZMapView::isShowingLocationMarker() const {
    return locationManager().isShowingLocationMarker();
}

void QZMapView::toggleShowingUserLocation() {
    locationManager().toggleLocationMarker();
}

MarkerManager &QZMapView::markerManager() const {
    return map_->markerManager();
}

bool QZMapView::arActive() const {
    return map_->arActive();
}

const std::shared_ptr<Marker> &QZMapView::selectedMarker() const {
    return map_->selectedMarker();
}

void QZMapView::selectMarker(std::shared_ptr<Marker> marker) {
    map_->setSelectedMarker(std::move(marker));
}

bool QZMapView::hideUnselectedMarkers() const {
    return map_->hideUnselectedMarkers();
}

void QZMapView::setHideUnselectedMarkers(bool hide) {
    map_->setHideUnselectedMarkers(hide);
}

bool QZMapView::showSelectionHighlight() const {
    return map_->showSelectionHighlight();
}

void QZMapView::setShowSelectionHighlight(bool show) {
    map_->setShowSelectionHighlight(show);
}

// Disabling leaves a running camera animation alone. Enabling asks for its cancellation even when
// gestures were already on.
void QZMapView::setGesturesEnabled(bool enabled) {
    gesturesEnabled_ = enabled;
    if (enabled)
        camera().cancelAnimation(false);
}

void QZMapView::addPersistentMesh(const std::string &identifier, std::shared_ptr<Mesh> mesh) {
    map_->addPersistentMesh(identifier, std::move(mesh));
}

void QZMapView::removePersistentMesh(const std::string &identifier) {
    map_->removePersistentMesh(identifier);
}

void QZMapView::markAsDirty() {
    map_->markAsDirty(true);
}

std::optional<Vector3> QZMapView::mapPointForScreenPoint(const Vector2 &point) const {
    const MapCamera &camera = this->camera();
    // The camera takes fractions of the viewport: in one of 800 by 600, the point (200, 150)
    // becomes (0.25, 0.25). The point must be in the same unit as the viewport size.
    return camera.cartesianAtViewportPoint(point / camera.frustum().viewportSize());
}

void QZMapView::startAR(const LatLon &latLon, std::shared_ptr<ARSession> session) {
    map_->startAR(latLon, std::move(session));
}

void QZMapView::stopAR() {
    map_->stopAR();
}

ARManager *QZMapView::arManager() const {
    return map_->arManager();
}

std::optional<Image> QZMapView::snapshot() {
    auto drawable = view_->currentDrawable();
    return drawable ? drawable->readPixels() : std::nullopt;
}

void QZMapView::resumeRendering() {
    renderingPaused_ = false;
    // Zero makes the next update() pass no time. Without it, a pause of 60 seconds would reach the
    // map as one step of 60 seconds.
    lastFrameUpdateTime_ = 0;
}

const Vector2 &QZMapView::bounds() const {
    return map_->bounds();
}

double QZMapView::pixelScale() const {
    return map_->pixelScale();
}

// Bounds, scale and drawable size describe the same area and have to change together. Marking the
// map dirty at the end gets an idle scene redrawn at the new size.
void QZMapView::setBounds(const Vector2 &size, double pixelScale) {
    map_->setBounds(size);
    map_->setPixelScale(pixelScale);
    view_->setDrawableSize(static_cast<int>(std::lround(size.x * pixelScale)),
                           static_cast<int>(std::lround(size.y * pixelScale)));
    map_->markAsDirty(true);
}

void QZMapView::update() {
    if (renderingPaused_)
        return;
    const double now = steadySeconds();
    // The first frame, and the first after a pause, advance nothing.
    const double deltaTime = lastFrameUpdateTime_ == 0 ? 0 : now - lastFrameUpdateTime_;
    map_->update(deltaTime);
    // Asking the host does not clear the flag; draw() does, once it succeeds. Until then the
    // handler may be called again on later ticks, so it should cope with repeated requests.
    if (map_->needsRedraw()) {
        if (drawRequestHandler_)
            drawRequestHandler_();
        else
            draw();
    }
    // Stores the time read before the work, so the time spent updating and drawing counts in the
    // next step: ticks starting at 10.00 and 10.03 give 0.03 however long the first one took.
    lastFrameUpdateTime_ = now;
}

bool QZMapView::draw() {
    // The AR path returns the renderer's result and leaves the redraw flag as it was.
    if (map_->arActive())
        return map_->renderer()->renderAR();
    // A failed frame keeps the flag set, so a later tick tries again.
    if (!map_->renderer()->render())
        return false;
    map_->setNeedsRedraw(false);
    return true;
}

// Recognisers get touches even while gestures are disabled; the flag acts only in their actions.
// They can thus follow fingers that were already down when it changes.
void QZMapView::touchesBegan(std::span<const GestureTouch> touches, double timestamp) {
    for (GestureRecognizer *recognizer : recognizers())
        recognizer->touchesBegan(touches, timestamp);
}

void QZMapView::touchesMoved(std::span<const GestureTouch> touches, double timestamp) {
    for (GestureRecognizer *recognizer : recognizers())
        recognizer->touchesMoved(touches, timestamp);
}

void QZMapView::touchesEnded(std::span<const GestureTouch> touches, double timestamp) {
    for (GestureRecognizer *recognizer : recognizers())
        recognizer->touchesEnded(touches, timestamp);
}

void QZMapView::touchesCancelled(std::span<const GestureTouch> touches, double timestamp) {
    for (GestureRecognizer *recognizer : recognizers())
        recognizer->touchesCancelled(touches, timestamp);
}

void *QZMapView::presentingViewController(QZMapView *forMapView) {
    // The local shared_ptr keeps the delegate alive for the length of the call, even if its last
    // other owner lets go meanwhile. The forwarding methods below do the same.
    auto delegate = this->delegate();
    return delegate ? delegate->presentingViewController(forMapView) : nullptr;
}

void QZMapView::willSelectMarker(const std::shared_ptr<Marker> &marker) {
    if (auto delegate = this->delegate())
        delegate->willSelectMarker(marker);
}

void QZMapView::didSelectMarker(const std::shared_ptr<Marker> &marker) {
    if (auto delegate = this->delegate())
        delegate->didSelectMarker(marker);
}

void QZMapView::willUpdateCamera(MapCamera &camera) {
    if (auto delegate = this->delegate()) {
        // A delegate takes over completely: the orbit matrices are not applied as well, so it has
        // to set the matrices itself on each call.
        delegate->willUpdateCamera(camera);
        return;
    }
    const auto &animation = camera.animation();
    if (!animation || !animation->overridesCameraUpdates())
        camera.applyOrbitMatrices();
}

void QZMapView::willRenderCamera(MapCamera &camera) {
    if (auto delegate = this->delegate())
        delegate->willRenderCamera(camera);
}

void QZMapView::mapViewDidLoad() {
    if (auto delegate = this->delegate())
        delegate->mapViewDidLoad();
}

std::optional<Image> frameworkImage(const std::string &name) {
    auto data = frameworkImageData(name, "png");
    if (!data)
        return std::nullopt;
    return ImageDecoder::decode(*data, false);
}

// An empty file yields an empty vector, not none, so callers that need content must check the size
// too.
std::optional<std::vector<std::uint8_t>> frameworkImageData(const std::string &name,
                                                            const std::string &extension) {
    auto path = Bundle::engine().url(name, extension);
    if (!path)
        return std::nullopt;
    std::ifstream file(*path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // Stream buffer iterators copy the bytes unchanged, whitespace included. The extra parentheses
    // keep the line from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return std::nullopt;
    return bytes;
}

} // namespace qz
