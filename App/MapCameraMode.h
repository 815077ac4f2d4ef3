#pragma once

namespace quorza {

// How the main screen drives the camera: following the selected aircraft under the orbit control,
// free navigation of the globe (the initial mode), choosing an area for augmented reality, and
// augmented reality itself.
enum class MapCameraMode { tracking, orbit, ARPointSelection, AR };

// Flat or tilted, from the camera's tilt.
enum class MapCameraDimension { twoD, threeD };

// What moves the main screen from one camera mode to another.
enum class MapScreenEvent {
    followButton,
    // A new aircraft became the selection.
    aircraftSelected,
    selectionCleared,
    // The user asked to step back (Esc): following stops, else the selection goes.
    escape,
};

// The camera mode after `event`. Following needs a selected aircraft.
MapCameraMode nextCameraMode(MapCameraMode mode, MapScreenEvent event, bool hasSelectedAircraft);

// The main screen's buttons and borders as the camera and selection make them.
struct MapScreenState {
    MapCameraDimension dimension = MapCameraDimension::twoD;
    // The follow and focus buttons are only for a selection; focusing only in free navigation.
    bool followVisible = false;
    bool focusVisible = false;
    bool focusEnabled = false;
    // The 2D/3D switch works only with nothing selected and near enough to the ground.
    bool viewEnabled = false;
    // Compass, 2D/3D and location buttons: hidden while something is selected and while
    // augmented reality is chosen or shown.
    bool chromeVisible = true;
    // Augmented reality starts from the free globe view with nothing selected.
    bool arButtonVisible = true;
    // The borders are left out close to the ground.
    bool bordersHidden = false;

    // `heightAboveEarth` in world units, `tilt` in degrees.
    static MapScreenState make(MapCameraMode mode, bool hasSelection, double heightAboveEarth, double tilt);
    bool operator==(const MapScreenState &) const = default;
};

} // namespace quorza
