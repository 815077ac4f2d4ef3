#pragma once

#include <memory>
#include <vector>

namespace qz {
class LabelManager;
class Map;
class MapPOI;
} // namespace qz

namespace quorza {

class AirportManager;

// The airports of the catalogue as places of interest on the map: major airports larger, raised
// higher on tilt and labelled from farther away than the others.
class AirportLabels {
public:
    // Labelled from this far, metres (600 and 100 miles).
    static constexpr double MAJOR_MIN_DISTANCE = 965606;
    static constexpr double MINOR_MIN_DISTANCE = 160934;

    // A place for every airport of the catalogue that is to be labelled, with the icons of the map's
    // label manager.
    static std::vector<std::shared_ptr<qz::MapPOI>> makePOIs(const qz::Map &map,
                                                             const AirportManager &airports);
    // makePOIs(), added to the map's label manager in one step.
    static void addTo(qz::Map &map, const AirportManager &airports);
};

} // namespace quorza
