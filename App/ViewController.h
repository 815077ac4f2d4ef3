#pragma once

#include "AR Selection View/ARSelectionViewController.h"
#include "Camera/MapCameraState.h"
#include "MapCameraMode.h"
#include "MapOptions.h"
#include "ReviewPrompt.h"
#include "Tutorial View/TutorialViewController.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

namespace qz {
class MapCamera;
class MapCameraLookAtAnimation;
class Marker;
class Polyline;
class QZMapView;
} // namespace qz

namespace Ui {
class ViewController;
}

namespace quorza {

class IdleInhibitor;
class MainScreenSearch;
class MenuAnimator;
class MenuViewController;
class MapWidget;
class PlaneDetailPresenter;
class PlaneMarker;
class TrackballControls;

// The main screen, laid out by ViewController.ui: the globe with the buttons over it, the selected
// aircraft's panel, and the camera in free navigation or following the selected aircraft under the
// orbit control. Each frame it refreshes the panel, the buttons and the borders; it also keeps the
// window's title, the keyboard shortcuts and the rendering pause while the window is minimised.
class ViewController : public QWidget, public ARSelectionViewDelegate, public TutorialViewDelegate {
    Q_OBJECT
public:
    // `feedURL` is the flight-data service's script and `logoEndpoint` the airline logos' base URL;
    // either empty for none.
    ViewController(qz::MapOptions mapOptions, std::string feedURL, std::string logoEndpoint,
                   QWidget *parent = nullptr);
    ~ViewController() override;

    MapWidget *mapWidget() const { return mapWidget_; }
    const Ui::ViewController &ui() const { return *ui_; }
    MapCameraMode cameraMode() const { return cameraMode_; }
    PlaneDetailPresenter &detailPresenter() const { return *detailPresenter_; }
    MainScreenSearch &search() const { return *search_; }
    // The menu stays with the screen between showings.
    MenuViewController &menuViewController() const { return *menuViewController_; }
    // None before the map exists.
    const std::shared_ptr<qz::Polyline> &worldBoundaryPolyline() const { return worldBoundaryPolyline_; }

    // Follows the selected aircraft (needs one) or returns to free navigation.
    void setCameraMode(MapCameraMode mode);
    // None outside augmented reality.
    ARSelectionViewController *arSelectionView() const { return arSelectionView_; }

    void didStartAR() override;
    void didEndAR() override;
    // None while no tutorial runs.
    TutorialViewController *tutorialViewController() const { return tutorialViewController_; }

public slots:
    void didTapModeChange();
    void toggleFocusMode();
    void toggle3DMode();
    void toggleUserLocation();
    // The AR button: the area selection screen over the globe.
    void startARMode();
    void reorientCamera();
    // A picture of the map to the clipboard and a file.
    void share();
    // Esc: skips the tutorial, else leaves AR, else stops following, else clears the selection.
    void stepBack();
    // Lays the tutorial over the map; nothing while one runs or before the map exists.
    void showTutorial();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void tutorialDidStart(TutorialViewController &tutorial) override;
    void tutorialDidFinish(TutorialViewController &tutorial) override;

private:
    qz::QZMapView *mapView() const;
    std::shared_ptr<PlaneMarker> selectedPlane() const;
    void selectionDidChange(const std::shared_ptr<qz::Marker> &marker);
    void frameDidUpdate();
    bool placeTrackingCamera(qz::MapCamera &camera);
    void setupAirportsAndBoundaries();
    void showTutorialOnFirstStart();
    void setChromeVisible(bool visible);
    // Off while the tutorial runs.
    bool mapInputEnabled() const;
    void styleButtons();
    // The follow flight arrived: the orbit control takes the camera.
    void startTracking();
    void updateFocusMode();
    void showFocusMode(bool on);
    void showUserLocation(bool showing);
    void applyState(const MapScreenState &state);
    void updateWindowTitle();
    void setupShortcuts();
    void setupMenu();
    void pan(double east, double north);
    void zoom(double factor);
    bool handleTrackingInput(QEvent *event);
    bool handleARInput(QEvent *event);
    void applicationStateDidChange(Qt::ApplicationState state);

    std::unique_ptr<Ui::ViewController> ui_;
    MapWidget *mapWidget_ = nullptr;
    std::unique_ptr<PlaneDetailPresenter> detailPresenter_;
    std::unique_ptr<MainScreenSearch> search_;
    MenuViewController *menuViewController_ = nullptr;
    MenuAnimator *menuAnimator_ = nullptr;
    ReviewPrompt reviewPrompt_;
    std::unique_ptr<TrackballControls> trackballControls_;
    MapCameraMode cameraMode_ = MapCameraMode::orbit;
    bool focusMode_ = false;
    // The camera is on its way behind the selected aircraft.
    bool followFlight_ = false;
    // The focus flight, kept to fly back.
    std::shared_ptr<qz::MapCameraLookAtAnimation> previousMapAnimation_;
    // The free camera kept while following or focusing, restored when they end.
    std::optional<qz::MapCameraState> previousMapState_;
    std::shared_ptr<qz::Polyline> usStatesBoundaryPolyline_;
    std::shared_ptr<qz::Polyline> worldBoundaryPolyline_;
    // The map the borders were made for; a lost GL context brings a new one.
    const qz::QZMapView *bordersMapView_ = nullptr;
    std::optional<MapScreenState> shownState_;
    ARSelectionViewController *arSelectionView_ = nullptr;
    // The screen stays awake while AR runs.
    std::unique_ptr<IdleInhibitor> idleInhibitor_;
    // Where the right-drag that turns the AR table map was last.
    std::optional<double> arDragX_;
    QPointer<TutorialViewController> tutorialViewController_;
    bool firstStartChecked_ = false;
};

} // namespace quorza
