#pragma once

#include "Search View/SearchResult.h"

namespace qz {
class Map;
}

namespace quorza {

// What choosing a search result does to the map: an aircraft is selected and looked at from
// straight above, a little higher than it flies; an airport or a place is circled from low and
// tilted. Main thread.
class SearchResultChooser {
public:
    // The circling camera's height over an airport or place, in Earth radii, and its tilt.
    static constexpr double ORBIT_HEIGHT_EARTH_RADII = 0.0045;
    static constexpr double ORBIT_TILT = 65;
    // How far above a chosen aircraft the camera looks down, in world units.
    static constexpr double AIRCRAFT_VIEW_HEIGHT = 250;

    // False when there is nothing to go to: the aircraft left the feed, or a place has no position.
    static bool choose(qz::Map &map, const SearchObject &object);
};

} // namespace quorza
