/*
 * Runs the main screen around one mode value, cameraMode_, which decides what moves the camera,
 * where mouse input goes and which buttons show. Buttons, shortcuts and selection changes ask for
 * a mode, and frameDidUpdate turns the mode and camera into a MapScreenState that applyState
 * writes to the widgets. Following takes two steps, a camera flight marked by followFlight_ and
 * then startTracking, and going back to orbit undoes either one. The menu, the tutorial and AR are
 * laid over the same map and report back through callbacks. mapView() can be null, so code reached
 * from a button or key tests it before touching the camera.
 */
#include "ViewController.h"

#include "AR/ARManager.h"
#include "Airports/AirportManager.h"
#include "Camera/MapCamera.h"
#include "Camera/MapCameraFollowSplineAnimation.h"
#include "Camera/MapCameraLookAtAnimation.h"
#include "Camera/MapCameraReorientAnimation.h"
#include "CameraFlights.h"
#include "Controls/ScreenColors.h"
#include "Detail Views/DetailContainerView.h"
#include "Detail Views/PlaneDetailPresenter.h"
#include "Geometry/GEOJSONHelper.h"
#include "MainScreenSearch.h"
#include "Math/Constants.h"
#include "Menu View/MenuAnimator.h"
#include "Menu View/MenuViewController.h"
#include "NetworkManager.h"
#include "PlaneManager.h"
#include "PlaneMarker.h"
#include "Platform/IdleInhibitor.h"
#include "Platform/MapWidget.h"
#include "Platform/QZMapView.h"
#include "Renderer/Geometry/Polyline.h"
#include "SettingsManager.h"
#include "SharingHelper.h"
#include "TrackballControls.h"
#include "ui_ViewController.h"

#include <QApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace quorza {

namespace {
constexpr qz::Color BORDER_COLOR(1, 1, 1, 0.3);
// One arrow key press moves the view by this many degrees of arc per Earth radius of height.
constexpr double PAN_DEGREES_PER_HEIGHT = 15;
// Reached at 20 / 15, about 1.33 Earth radii of height; from higher up a press moves no further.
constexpr double MAX_PAN_DEGREES = 20;
// The height is multiplied or divided by this, so three presses out raise the camera 1.5 * 1.5 *
// 1.5 = 3.375 times.
constexpr double ZOOM_STEP = 1.5;
// Where following starts: a little below the aircraft, behind it, at twice the default distance.
constexpr double FOLLOW_PHI_DEGREES = -15;
constexpr double FOLLOW_RADIUS = 2;
// The table map's size: one wheel step scales it by this, within these bounds.
constexpr double AR_SCALE_STEP = 1.1;
constexpr double MIN_AR_SCALE = 0.1;
// From a scale of 1, fifteen wheel steps reach this bound, as 1.1 to the 14th is about 3.8 and the
// next step is clamped.
constexpr double MAX_AR_SCALE = 4;
// A right-drag across the whole view turns the table map by a whole turn.
constexpr double AR_ROTATION_PER_VIEW_WIDTH = 2 * 3.141592653589793;
} // namespace

// The order matters: search_ and detailPresenter_ must exist before setupMenu connects to them and
// before the map handlers, which use them, are installed.
ViewController::ViewController(qz::MapOptions mapOptions, std::string feedURL, std::string logoEndpoint,
                               QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ViewController>()) {
    ui_->setupUi(this);
    mapWidget_ = new MapWidget(std::move(mapOptions), std::move(feedURL), ui_->mapContainer);
    ui_->mapContainerLayout->addWidget(mapWidget_);
    search_ = std::make_unique<MainScreenSearch>(*this, *ui_->searchBarArea, *mapWidget_);
    // Following ends before the camera goes to a chosen result.
    connect(search_.get(), &MainScreenSearch::resultWillBeChosen, this,
            [this] { setCameraMode(MapCameraMode::orbit); });
    styleButtons();
    connect(ui_->mapShareButton, &QAbstractButton::clicked, this, &ViewController::share);
    connect(ui_->followButton, &QToolButton::clicked, this, &ViewController::didTapModeChange);
    connect(ui_->focusButton, &QToolButton::clicked, this, &ViewController::toggleFocusMode);
    connect(ui_->viewButton, &QToolButton::clicked, this, &ViewController::toggle3DMode);
    connect(ui_->locationButton, &QToolButton::clicked, this, &ViewController::toggleUserLocation);
    connect(ui_->compassButton, &QToolButton::clicked, this, &ViewController::reorientCamera);
    connect(ui_->arButton, &QToolButton::clicked, this, &ViewController::startARMode);

    // Built on the map widget, where share() looks it up again with findChild.
    auto *container = new DetailContainerView(mapWidget_);
    detailPresenter_ = std::make_unique<PlaneDetailPresenter>(
        *container,
        PlaneDetailViewController::Environment{AirportManager::shared(), SettingsManager::shared(),
                                               NetworkManager::shared(), std::move(logoEndpoint)});
    setupMenu();
    mapWidget_->setSelectionHandler(
        [this](const std::shared_ptr<qz::Marker> &marker) { selectionDidChange(marker); });
    mapWidget_->setFrameHandler([this] { frameDidUpdate(); });
    mapWidget_->setCameraHandler([this](qz::MapCamera &camera) { return placeTrackingCamera(camera); });
    // Lets eventFilter see the map's mouse and wheel events first, which tracking and AR rely on
    // to take them over.
    mapWidget_->installEventFilter(this);
    setupShortcuts();
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &ViewController::applicationStateDidChange);
    // Until the first frame brings real camera values, the buttons stand as for a map with nothing
    // selected, seen from one Earth radius up without tilt.
    applyState(MapScreenState::make(cameraMode_, false, qz::EARTH_RADIUS, 0));
}

// The handlers capture this. The map widget is a child, so it is destroyed only after the members
// here are gone, and a late callback would then reach dead members.
ViewController::~ViewController() {
    mapWidget_->setSelectionHandler(nullptr);
    mapWidget_->setFrameHandler(nullptr);
    mapWidget_->setCameraHandler(nullptr);
}

void ViewController::styleButtons() {
    // The casts give the braced list one element type, since the fields are subclasses of
    // QToolButton.
    for (QToolButton *button :
         {static_cast<QToolButton *>(ui_->followButton), static_cast<QToolButton *>(ui_->focusButton),
          static_cast<QToolButton *>(ui_->locationButton)})
        button->setCheckable(true);
    ui_->followButton->setSelectedBackgroundColor(FOLLOW_BACKGROUND_COLOR);
    ui_->followButton->setColorGradient({GRADIENT_START_COLOR, GRADIENT_END_COLOR});
    ui_->followButton->applyGradient();
    ui_->followButton->setImage(QStringLiteral("follow"), Qt::white);
    ui_->focusButton->setSelectedBackgroundColor(FOCUS_TINT_COLOR);
    ui_->arButton->setImage(QStringLiteral("ar"), Qt::white);
    ui_->mapShareButton->setImage(QStringLiteral("share"), Qt::white);
    // These two calls also set the images, so the focus and location buttons get their first
    // drawing here.
    showFocusMode(false);
    showUserLocation(false);
}

void ViewController::showFocusMode(bool on) {
    ui_->focusButton->setChecked(on);
    ui_->focusButton->setImage(QStringLiteral("focus-mode"), on ? QColor(Qt::white) : FOCUS_TINT_COLOR);
}

void ViewController::showUserLocation(bool showing) {
    ui_->locationButton->setChecked(showing);
    // A template image in the tint while the location shows, the white drawing itself otherwise.
    ui_->locationButton->setImage(QStringLiteral("location"),
                                  showing ? std::optional<QColor>(TINT_COLOR) : std::nullopt);
}

qz::QZMapView *ViewController::mapView() const {
    return mapWidget_->mapView();
}

// Null without a map view, without a selection and when the selected marker is of another kind, so
// one test on the result covers all three.
std::shared_ptr<PlaneMarker> ViewController::selectedPlane() const {
    return mapView() ? std::dynamic_pointer_cast<PlaneMarker>(mapView()->selectedMarker()) : nullptr;
}

void ViewController::setupMenu() {
    menuViewController_ = new MenuViewController(SettingsManager::shared(), this);
    menuViewController_->hide();
    // The map's own buttons make way for the menu while it is shown.
    menuAnimator_ = new MenuAnimator(*this, [this](bool visible) { setChromeVisible(visible); });
    connect(search_.get(), &MainScreenSearch::menuRequested, this,
            [this] { menuAnimator_->present(*menuViewController_); });
    connect(menuViewController_, &MenuViewController::unitsChanged, this,
            [this] { detailPresenter_->refresh(); });
    connect(menuViewController_, &MenuViewController::replayTutorialRequested, this,
            &ViewController::showTutorial);
}

void ViewController::share() {
    const auto plane = selectedPlane();
    auto *container = mapWidget_->findChild<DetailContainerView *>();
    // The panel is passed on only while it is shown. The local plane pointer keeps the aircraft
    // alive for the length of the call, which gets only a raw pointer.
    SharingHelper::share(*this, *mapWidget_, container && container->isShown() ? container : nullptr,
                         plane.get());
}

void ViewController::setupShortcuts() {
    // Takes a member function or a lambda, as connect accepts both. The shortcut is a child of
    // this widget and goes with it.
    auto add = [this](QKeySequence key, auto action) {
        connect(new QShortcut(key, this), &QShortcut::activated, this, action);
    };
    add(QKeySequence(Qt::Key_Escape), &ViewController::stepBack);
    for (QKeySequence key : {QKeySequence(Qt::Key_Slash), QKeySequence(QKeySequence::Find)})
        add(key, [this] { search_->focusSearch(); });
    add(QKeySequence(Qt::Key_F), &ViewController::didTapModeChange);
    add(QKeySequence(Qt::Key_A), &ViewController::startARMode);
    add(QKeySequence(Qt::Key_Left), [this] { pan(-1, 0); });
    add(QKeySequence(Qt::Key_Right), [this] { pan(1, 0); });
    add(QKeySequence(Qt::Key_Up), [this] { pan(0, 1); });
    add(QKeySequence(Qt::Key_Down), [this] { pan(0, -1); });
    // Equal is bound too, because on many keyboards plus is the shifted equal key. Zooming in
    // multiplies the height by 1 / 1.5, about 0.67.
    for (QKeySequence key :
         {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence(QKeySequence::ZoomIn)})
        add(key, [this] { zoom(1 / ZOOM_STEP); });
    for (QKeySequence key : {QKeySequence(Qt::Key_Minus), QKeySequence(QKeySequence::ZoomOut)})
        add(key, [this] { zoom(ZOOM_STEP); });
    // The exclusive or flips only the full screen flag, so a maximized window is maximized again
    // on return.
    add(QKeySequence(Qt::Key_F11),
        [this] { window()->setWindowState(window()->windowState() ^ Qt::WindowFullScreen); });
}

// Shortcuts belong to this widget, not the map, so they still fire while the tutorial has the map
// switched off. The key handlers ask here to respect that.
bool ViewController::mapInputEnabled() const {
    return mapWidget_->isEnabled();
}

void ViewController::pan(double east, double north) {
    if (!mapView() || cameraMode_ != MapCameraMode::orbit || !mapInputEnabled())
        return;
    qz::MapCamera &camera = mapView()->camera();
    const qz::LatLon centre = camera.cartographicPosition();
    const double step =
        std::min(camera.heightAboveEarth() / qz::EARTH_RADIUS * PAN_DEGREES_PER_HEIGHT, MAX_PAN_DEGREES);
    // Keeps the view's centre short of the poles: from 80 north, a step of 20 stops at 85 instead
    // of running on to 100.
    const double lat = std::clamp(centre.lat() + north * step, -85.0, 85.0);
    camera.lookAt(qz::LatLon(lat, centre.lon() + east * step, camera.heightAboveEarth()));
    mapView()->markAsDirty();
}

// A factor above 1 moves away from the map. The camera height is multiplied by it, while the table
// map and the orbit control take the inverse because they grow when zooming in.
void ViewController::zoom(double factor) {
    if (!mapView() || !mapInputEnabled())
        return;
    if (qz::ARManager *ar = cameraMode_ == MapCameraMode::AR ? mapView()->arManager() : nullptr) {
        // Zooming in from scale 1 passes 1 / 1.5 and so gives 1.5.
        ar->setSceneScale(std::clamp(ar->sceneScale() / factor, MIN_AR_SCALE, MAX_AR_SCALE));
        return;
    }
    if (cameraMode_ == MapCameraMode::tracking) {
        trackballControls_->handlePinch(1 / factor);
        return;
    }
    qz::MapCamera &camera = mapView()->camera();
    camera.setHeightAboveEarth(camera.heightAboveEarth() * factor);
    mapView()->markAsDirty();
}

// Each press undoes one thing, the topmost first. The follow flight needs its own test because on
// a first follow cameraMode_ is still orbit until the camera arrives. Esc during that flight ends
// it and keeps the aircraft selected; the next Esc clears the selection.
void ViewController::stepBack() {
    if (tutorialViewController_)
        tutorialViewController_->handleSkip();
    else if (arSelectionView_)
        arSelectionView_->didCancel();
    else if (followFlight_)
        setCameraMode(MapCameraMode::orbit);
    else if (cameraMode_ == MapCameraMode::tracking)
        setCameraMode(nextCameraMode(cameraMode_, MapScreenEvent::escape, selectedPlane() != nullptr));
    else if (mapView() && mapView()->selectedMarker())
        mapView()->selectMarker(nullptr);
}

void ViewController::didTapModeChange() {
    if (!mapInputEnabled())
        return;
    // A second press on the way there is a change of mind.
    if (followFlight_) {
        setCameraMode(MapCameraMode::orbit);
        return;
    }
    setCameraMode(nextCameraMode(cameraMode_, MapScreenEvent::followButton, selectedPlane() != nullptr));
}

// Handles only orbit and tracking; the AR modes are set directly by startARMode, didStartAR and
// didEndAR. Asking for tracking only starts the flight, and cameraMode_ changes later in
// startTracking.
void ViewController::setCameraMode(MapCameraMode mode) {
    qz::QZMapView *view = mapView();
    if (!view)
        return;
    qz::MapCamera &camera = view->camera();
    if (mode == MapCameraMode::orbit) {
        // With no flight and no tracking there is nothing to undo, and the view must not be
        // disturbed.
        if (cameraMode_ == MapCameraMode::orbit && !followFlight_)
            return;
        // The flight is removed before the snapshot is restored, as it would otherwise go on
        // moving the camera away from the restored view.
        if (std::exchange(followFlight_, false))
            camera.setAnimation(nullptr);
        view->setGesturesEnabled(true);
        // Puts back the view from before following began. The exchange empties the snapshot, so
        // the next follow takes a fresh one.
        if (previousMapState_)
            camera.restoreSnapshot(*std::exchange(previousMapState_, std::nullopt));
        cameraMode_ = MapCameraMode::orbit;
        trackballControls_.reset();
        view->setShowSelectionHighlight(true);
        view->markAsDirty();
        return;
    }
    const auto plane = selectedPlane();
    if (mode != MapCameraMode::tracking || !plane)
        return;
    // Focus ends first so that the other markers show again. The flight back that this starts is
    // replaced by the follow flight below.
    if (focusMode_)
        toggleFocusMode();
    // Kept when following passes from one aircraft to the next, so leaving returns to the view
    // from before the first of them.
    if (!previousMapState_)
        previousMapState_ = camera.snapshot();
    view->setShowSelectionHighlight(false);
    // The camera flies behind the aircraft first; the orbit control takes over when it arrives.
    followFlight_ = true;
    // The QPointer turns the callback into a no-op once this widget is gone.
    camera.setAnimation(CameraFlights::follow(camera, plane, [self = QPointer<ViewController>(this)] {
        if (self)
            self->startTracking();
    }));
    view->markAsDirty();
}

// Called when the follow flight arrives. The selection is looked up again because it may have
// changed or gone since the flight began.
void ViewController::startTracking() {
    followFlight_ = false;
    qz::QZMapView *view = mapView();
    const auto plane = selectedPlane();
    if (!view || !plane)
        return;
    // Reused when following moves on to another aircraft, so the values below have to be set anew
    // each time.
    if (!trackballControls_)
        trackballControls_ = std::make_unique<TrackballControls>(*view);
    // From here eventFilter hands drags and the wheel to the orbit control, and the map's own
    // gestures must not move the camera as well.
    view->setGesturesEnabled(false);
    trackballControls_->marker = plane;
    trackballControls_->spherical.phi = FOLLOW_PHI_DEGREES * qz::DEG2RAD;
    trackballControls_->spherical.theta = 0;
    // Clears any turn left over from the last aircraft, which would otherwise swing the new view.
    trackballControls_->sphericalDelta.phi = 0;
    trackballControls_->sphericalDelta.theta = 0;
    trackballControls_->radius = FOLLOW_RADIUS;
    cameraMode_ = MapCameraMode::tracking;
    view->markAsDirty();
}

// The map's camera handler: true means the camera has been placed here, false that nothing was
// done. The marker is held weakly, so an aircraft that has gone yields false.
bool ViewController::placeTrackingCamera(qz::MapCamera &camera) {
    if (cameraMode_ != MapCameraMode::tracking || !trackballControls_)
        return false;
    const auto plane = std::dynamic_pointer_cast<PlaneMarker>(trackballControls_->marker.lock());
    if (!plane)
        return false;
    trackballControls_->update();
    camera.setViewMatrix(qz::Matrix4::identity());
    // frameDidUpdate reads height and tilt back from the camera to choose the buttons, so both are
    // set here along with the position.
    camera.setHeightAboveEarth(plane->lastAccurateCoordinate().scaledHeight());
    camera.setTilt(camera.maxTilt());
    return true;
}

void ViewController::toggleFocusMode() {
    if (!mapView())
        return;
    // Only switching on is refused; switching off passes in any mode, which setCameraMode and
    // selectionDidChange rely on. The click has already flipped the checkable button, so a refusal
    // has to set it back.
    if (!focusMode_ && (cameraMode_ != MapCameraMode::orbit || followFlight_ || !selectedPlane())) {
        showFocusMode(false);
        return;
    }
    focusMode_ = !focusMode_;
    updateFocusMode();
}

// The caller must have made sure that the map view exists, as toggleFocusMode does.
void ViewController::updateFocusMode() {
    qz::QZMapView *view = mapView();
    qz::MapCamera &camera = view->camera();
    view->setHideUnselectedMarkers(focusMode_);
    if (focusMode_) {
        // Framing the path; the flight back starts where this one did.
        const auto plane = selectedPlane();
        // Without a flight the camera stays where it is, and leaving focus then starts no flight
        // back either.
        previousMapAnimation_ = plane ? CameraFlights::focus(camera, *plane) : nullptr;
        if (previousMapAnimation_)
            camera.setAnimation(previousMapAnimation_);
    } else if (previousMapAnimation_) {
        // The exchange forgets the flight, so it is reverted once at most.
        camera.setAnimation(std::exchange(previousMapAnimation_, nullptr)->createRevertAnimation(camera));
    }
    showFocusMode(focusMode_);
    view->markAsDirty();
}

void ViewController::toggle3DMode() {
    if (!mapView())
        return;
    qz::MapCamera &camera = mapView()->camera();
    // Asks the same rule that tints the button, so a press switches away from the view the button
    // shows. Only the dimension is read, so the selection is passed as false.
    const bool threeD =
        MapScreenState::make(cameraMode_, false, camera.heightAboveEarth(), camera.tilt()).dimension ==
        MapCameraDimension::threeD;
    if (auto flight = CameraFlights::switchDimension(camera, threeD)) {
        camera.setAnimation(std::move(flight));
        mapView()->markAsDirty();
    }
}

void ViewController::toggleUserLocation() {
    // The button is not set here; frameDidUpdate copies the map's own answer to it.
    if (mapView())
        mapView()->toggleShowingUserLocation();
}

void ViewController::reorientCamera() {
    // While tracking, placeTrackingCamera places the camera itself, so turning it north is left to
    // orbit.
    if (!mapView() || cameraMode_ != MapCameraMode::orbit)
        return;
    qz::MapCamera &camera = mapView()->camera();
    camera.setAnimation(std::make_shared<qz::MapCameraReorientAnimation>(camera));
    mapView()->markAsDirty();
}

// Starts only from orbit with nothing selected. This is the stage of choosing an area; AR proper
// begins when the selection view calls didStartAR.
void ViewController::startARMode() {
    qz::QZMapView *view = mapView();
    if (!view || cameraMode_ != MapCameraMode::orbit || view->selectedMarker())
        return;
    cameraMode_ = MapCameraMode::ARPointSelection;
    // Clicks pick the area now, not aircraft; the globe still pans and zooms.
    mapWidget_->setClickSelectsAircraft(false);
    arSelectionView_ = new ARSelectionViewController(*view, mapWidget_);
    arSelectionView_->setDelegate(this);
    arSelectionView_->show();
    arSelectionView_->raise();
    // Brings the buttons in line with the new mode now, without waiting for the map's next frame.
    frameDidUpdate();
}

void ViewController::didStartAR() {
    qz::QZMapView *view = mapView();
    if (!view || !arSelectionView_)
        return;
    cameraMode_ = MapCameraMode::AR;
    if (qz::ARManager *ar = view->arManager())
        ar->setDelegate(arSelectionView_->managerDelegate());
    // The wheel and right-drags now go to handleARInput instead of the globe.
    view->setGesturesEnabled(false);
    view->markAsDirty();
    idleInhibitor_ = std::make_unique<IdleInhibitor>(tr("Augmented reality"));
}

void ViewController::didEndAR() {
    qz::QZMapView *view = mapView();
    // Set before the selection is cleared, so that a selection callback finds orbit and not AR.
    // The steps outside the block below also run when the map view is gone.
    cameraMode_ = MapCameraMode::orbit;
    if (view) {
        view->selectMarker(nullptr);
        view->setGesturesEnabled(true);
        view->markAsDirty();
    }
    mapWidget_->setClickSelectsAircraft(true);
    idleInhibitor_.reset();
    if (arSelectionView_) {
        arSelectionView_->setDelegate(nullptr);
        // Deletion is deferred because the call can come from this very view, whose method would
        // still be running.
        arSelectionView_->deleteLater();
        arSelectionView_ = nullptr;
    }
}

void ViewController::selectionDidChange(const std::shared_ptr<qz::Marker> &marker) {
    // Focus frames one aircraft's path, so any change of selection ends it before the new marker
    // is handled.
    if (focusMode_)
        toggleFocusMode();
    detailPresenter_->update(marker);
    const bool plane = std::dynamic_pointer_cast<PlaneMarker>(marker) != nullptr;
    if (!marker)
        setCameraMode(nextCameraMode(cameraMode_, MapScreenEvent::selectionCleared, false));
    else if (cameraMode_ == MapCameraMode::tracking)
        // Following goes on with the new aircraft; anything else ends it.
        setCameraMode(plane ? MapCameraMode::tracking : MapCameraMode::orbit);
    updateWindowTitle();
}

void ViewController::setupAirportsAndBoundaries() {
    qz::QZMapView *view = mapView();
    // Called on every frame, but loads the two outlines once per map view; when the view is
    // replaced, the pointers differ and they are loaded again.
    if (!view || bordersMapView_ == view)
        return;
    bordersMapView_ = view;
    usStatesBoundaryPolyline_ =
        GEOJSONHelper::loadBoundaryPolyline(*view, "us-states", "us-state-boundaries", BORDER_COLOR);
    worldBoundaryPolyline_ =
        GEOJSONHelper::loadBoundaryPolyline(*view, "countries", "world-boundaries", BORDER_COLOR);
}

// Needs an existing map view, which it uses without a test. Besides the map's frame callback,
// startARMode and setChromeVisible call it, each after checking for one.
void ViewController::frameDidUpdate() {
    qz::QZMapView *view = mapView();
    setupAirportsAndBoundaries();
    showTutorialOnFirstStart();
    detailPresenter_->update(view->selectedMarker());
    if (cameraMode_ == MapCameraMode::tracking) {
        if (!selectedPlane())
            setCameraMode(MapCameraMode::orbit);
        else
            // The orbit control moves the camera every frame, also when nothing else changes.
            view->markAsDirty();
    }
    // Read after the mode has been settled above, so an aircraft lost in this frame already shows
    // the orbit buttons.
    const qz::MapCamera &camera = view->camera();
    const auto state = MapScreenState::make(cameraMode_, view->selectedMarker() != nullptr,
                                            camera.heightAboveEarth(), camera.tilt());
    for (const auto &polyline : {usStatesBoundaryPolyline_, worldBoundaryPolyline_})
        if (polyline)
            polyline->setRenderingDisabled(state.bordersHidden);
    applyState(state);
    showUserLocation(view->isShowingLocationMarker());
    ui_->compassButton->setAngle(camera.headingNorth());
    updateWindowTitle();
}

void ViewController::showTutorialOnFirstStart() {
    // The exchange lets only the first call of a run get as far as the settings; every later frame
    // stops at the flag.
    if (std::exchange(firstStartChecked_, true) || SettingsManager::shared().hasShownUserTutorial())
        return;
    showTutorial();
    // Stored as soon as the tutorial is up, so quitting halfway does not bring it back at the next
    // start.
    SettingsManager::shared().setHasShownUserTutorial();
}

void ViewController::showTutorial() {
    if (tutorialViewController_ || !mapView())
        return;
    // The tutorial takes the camera: nothing stays selected or followed under it.
    mapView()->selectMarker(nullptr);
    setCameraMode(MapCameraMode::orbit);
    // Looks the camera up on each call, so no pointer is kept to a map view that may go away.
    auto camera = [this]() -> qz::MapCamera * {
        return mapView() ? &mapView()->camera() : nullptr;
    };
    tutorialViewController_ = new TutorialViewController(camera, mapWidget_, *this, this);
    // Over the whole screen, above everything else in it.
    ui_->overlayLayout->addWidget(tutorialViewController_, 0, 0);
    tutorialViewController_->show();
}

void ViewController::tutorialDidStart(TutorialViewController &) {
    setChromeVisible(false);
}

void ViewController::tutorialDidFinish(TutorialViewController &tutorial) {
    setChromeVisible(true);
    // The tutorial is the caller and still has to return, so it is deleted later. Clearing the
    // pointer lets stepBack and showTutorial treat it as gone at once.
    tutorial.deleteLater();
    tutorialViewController_ = nullptr;
}

void ViewController::setChromeVisible(bool visible) {
    for (QWidget *chrome : {ui_->searchArea, ui_->chromeButtons, ui_->selectionButtons})
        chrome->setVisible(visible);
    // Coming back, show only what the state allows, not everything.
    shownState_.reset();
    // With the stored state dropped, this applyState writes every button instead of returning
    // early.
    if (visible && mapView())
        frameDidUpdate();
}

void ViewController::applyState(const MapScreenState &state) {
    if (shownState_ == state) {
        // A click flips the checkable button by itself, even when no mode change follows, so the
        // check mark is written back although the rest is unchanged.
        ui_->followButton->setChecked(cameraMode_ == MapCameraMode::tracking);
        return;
    }
    shownState_ = state;
    ui_->followButton->setVisible(state.followVisible);
    ui_->followButton->setChecked(cameraMode_ == MapCameraMode::tracking);
    ui_->focusButton->setVisible(state.focusVisible);
    ui_->focusButton->setEnabled(state.focusEnabled);
    ui_->viewButton->setEnabled(state.viewEnabled);
    ui_->viewButton->setImage(QStringLiteral("3d"),
                              state.dimension == MapCameraDimension::threeD ? TINT_COLOR : QColor(Qt::white));
    for (QWidget *chrome :
         std::initializer_list<QWidget *>{ui_->compassButton, ui_->viewButton, ui_->locationButton})
        chrome->setVisible(state.chromeVisible);
    ui_->arButton->setVisible(state.arButtonVisible);
    // The AR screens have their own buttons where these sit. Search and the menu stay with a
    // selection: on the desktop the next flight is looked up without closing the panel.
    const bool onMap = cameraMode_ == MapCameraMode::orbit || cameraMode_ == MapCameraMode::tracking;
    ui_->mapShareButton->setVisible(onMap);
    ui_->searchArea->setVisible(onMap);
}

void ViewController::updateWindowTitle() {
    const std::string flight = detailPresenter_->shownFlightName();
    window()->setWindowTitle(flight.empty() ? tr("Quorza 3D")
                                            : tr("%1 – Quorza 3D").arg(QString::fromStdString(flight)));
}

// Returning true keeps the event from the map widget. In the other modes, and for other objects,
// it goes on as usual.
bool ViewController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == mapWidget_ && cameraMode_ == MapCameraMode::tracking && trackballControls_)
        return handleTrackingInput(event);
    if (watched == mapWidget_ && cameraMode_ == MapCameraMode::AR)
        return handleARInput(event);
    return QWidget::eventFilter(watched, event);
}

bool ViewController::handleTrackingInput(QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPointF point = static_cast<QMouseEvent *>(event)->position();
        // Both points start at the press, so the first move is measured from there and not from
        // the end of the last drag.
        trackballControls_->startTouchPosition = trackballControls_->lastTouchPosition =
            qz::Vector2(point.x(), point.y());
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Moves without a button are swallowed too, but do not turn the view.
        if (mouse->buttons() != Qt::NoButton)
            trackballControls_->handleDrag(qz::Vector2(mouse->position().x(), mouse->position().y()));
        return true;
    }
    // Swallowed so that the end of a drag does not reach the map as a click.
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::Wheel:
        // Qt reports 120 per notch of a common wheel, so a notch gives 1 and a finer device can
        // give fractions such as 0.5.
        trackballControls_->handleWheel(static_cast<QWheelEvent *>(event)->angleDelta().y() / 120.0);
        return true;
    default:
        return false;
    }
}

// The wheel scales the table map and a right-drag turns it; left clicks go on to the map, which
// hands them to the AR manager.
bool ViewController::handleARInput(QEvent *event) {
    qz::ARManager *ar = mapView() ? mapView()->arManager() : nullptr;
    if (!ar)
        return false;
    switch (event->type()) {
    case QEvent::Wheel: {
        const double steps = static_cast<QWheelEvent *>(event)->angleDelta().y() / 120.0;
        // The power handles fractions and both directions: from scale 1, two steps up give 1.21
        // and one step down about 0.91.
        ar->setSceneScale(
            std::clamp(ar->sceneScale() * std::pow(AR_SCALE_STEP, steps), MIN_AR_SCALE, MAX_AR_SCALE));
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::RightButton))
            return false;
        const double x = mouse->position().x();
        // A press only records its position; moves add the distance since the last one. In a view
        // 800 wide, 200 to the right is a quarter turn, about 1.57 radians. The lower bound of 1
        // avoids dividing by a zero width.
        if (event->type() == QEvent::MouseMove && arDragX_)
            ar->setSceneRotation(ar->sceneRotation() + (x - *arDragX_) / std::max(1, mapWidget_->width()) *
                                                           AR_ROTATION_PER_VIEW_WIDTH);
        arDragX_ = x;
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::RightButton)
            return false;
        // Forgotten so that the next drag starts from its own press instead of jumping from this
        // one's end.
        arDragX_.reset();
        return true;
    default:
        return false;
    }
}

void ViewController::applicationStateDidChange(Qt::ApplicationState state) {
    qz::QZMapView *view = mapView();
    // An activation that comes before the map view exists is ignored altogether, review prompt
    // included.
    if (!view || state != Qt::ApplicationActive)
        return;
    view->resumeRendering();
    if (PlaneManager *planes = mapWidget_->planeManager())
        planes->poll(false);
    if (const auto &defaults = SettingsManager::shared().defaults())
        reviewPrompt_.activate(*defaults, *this, MenuViewController::reviewURL());
}

} // namespace quorza
