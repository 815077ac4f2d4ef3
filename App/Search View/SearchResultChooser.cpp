/*
 * Takes the map to a chosen search result. An aircraft's marker is selected and the camera placed
 * above it at once; an airport or place starts an orbit animation instead. Either way the map is
 * marked dirty afterwards, and when there is nothing to go to it is left untouched.
 */
#include "Search View/SearchResultChooser.h"

#include "Camera/MapCamera.h"
#include "Camera/MapCameraOrbitAnimation.h"
#include "Map.h"
#include "Math/Constants.h"
#include "Math/GlobeProjection.h"
#include "Renderer/Model/Marker.h"

namespace quorza {

namespace {

bool chooseAircraft(qz::Map &map, const SearchableFlight &flight) {
    // The result holds the marker weakly; the lock keeps it alive until this function is done.
    const auto marker = flight.marker.lock();
    if (!marker)
        return false;
    // Brought to where it is now before the camera goes there.
    marker->update(true);
    map.setSelectedMarker(marker);
    qz::MapCamera &camera = map.camera();
    // A running animation is ended before the camera is placed by hand.
    camera.cancelAnimation(true);
    camera.setTilt(0);
    camera.lookAt(marker->coordinate());
    // Added to the aircraft's own scaled height, so the distance to it is the same at any
    // altitude.
    camera.setHeightAboveEarth(marker->coordinate().scaledHeight() +
                               SearchResultChooser::AIRCRAFT_VIEW_HEIGHT);
    map.markAsDirty(false);
    return true;
}

bool orbit(qz::Map &map, const qz::LatLon &position) {
    qz::MapCamera &camera = map.camera();
    // The altitude is dropped so that the camera circles the point on the ground.
    const qz::LatLon ground(position.lat(), position.lon(), 0);
    camera.setAnimation(std::make_shared<qz::MapCameraOrbitAnimation>(
        camera, map.projection()->latLonToWorldPosition(ground),
        SearchResultChooser::ORBIT_HEIGHT_EARTH_RADII * qz::EARTH_RADIUS, SearchResultChooser::ORBIT_TILT));
    map.markAsDirty(false);
    return true;
}

} // namespace

bool SearchResultChooser::choose(qz::Map &map, const SearchObject &object) {
    if (const auto *flight = std::get_if<SearchableFlight>(&object))
        return chooseAircraft(map, *flight);
    // A null airport pointer gives false.
    if (const auto *airport = std::get_if<std::shared_ptr<Airport>>(&object))
        return *airport && orbit(map, (*airport)->position);
    const auto &placemark = std::get<qz::Placemark>(object);
    return placemark.location && orbit(map, *placemark.location);
}

} // namespace quorza
