/*
 * Holds the main screen's camera rules as functions of their arguments alone, with no stored
 * state. One gives the mode that follows an event, the other derives which controls and borders
 * show from the mode, selection, height and tilt.
 */
#include "MapCameraMode.h"

#include "Math/Constants.h"

#include <cmath>

namespace quorza {

namespace {
// Below this height the 2D/3D switch works and the borders are left out.
constexpr double NEAR_HEIGHT = 0.1 * qz::EARTH_RADIUS;
// Degrees of tilt from which the view counts as 3D.
constexpr double THREE_D_TILT = 1;
} // namespace

MapCameraMode nextCameraMode(MapCameraMode mode, MapScreenEvent event, bool hasSelectedAircraft) {
    const bool augmented = mode == MapCameraMode::ARPointSelection || mode == MapCameraMode::AR;
    switch (event) {
    case MapScreenEvent::followButton:
        // The button toggles between tracking and orbit. Leaving tracking needs no selection but
        // entering it does, and both augmented reality modes ignore the button.
        if (mode == MapCameraMode::tracking)
            return MapCameraMode::orbit;
        return mode == MapCameraMode::orbit && hasSelectedAircraft ? MapCameraMode::tracking : mode;
    case MapScreenEvent::aircraftSelected:
        // Following goes on with the new aircraft.
        return mode;
    case MapScreenEvent::selectionCleared:
        // Losing the selection ends tracking and also the choice of an area, but not augmented
        // reality once it is running.
        return mode == MapCameraMode::AR ? mode : MapCameraMode::orbit;
    case MapScreenEvent::escape:
        return augmented ? mode : MapCameraMode::orbit;
    }
    return mode;
}

MapScreenState MapScreenState::make(MapCameraMode mode, bool hasSelection, double heightAboveEarth,
                                    double tilt) {
    MapScreenState state;
    // The sign of the tilt does not matter: 0.9 is still 2D, while 1 and -1 are both 3D.
    state.dimension = std::abs(tilt) >= THREE_D_TILT ? MapCameraDimension::threeD : MapCameraDimension::twoD;
    const bool chrome = mode != MapCameraMode::AR && mode != MapCameraMode::ARPointSelection;
    state.followVisible = chrome && hasSelection;
    state.focusVisible = chrome && hasSelection;
    state.focusEnabled = mode == MapCameraMode::orbit;
    state.viewEnabled = !hasSelection && heightAboveEarth <= NEAR_HEIGHT;
    state.chromeVisible = chrome && !hasSelection;
    state.arButtonVisible = mode == MapCameraMode::orbit && !hasSelection;
    state.bordersHidden = heightAboveEarth < NEAR_HEIGHT;
    return state;
}

} // namespace quorza
