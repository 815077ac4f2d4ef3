#pragma once

#include "Math/LatLon.h"
#include "Math/LatLonRect.h"
#include "Math/Vector3.h"
#include "Renderer/Model/ModelSet.h"

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qz {

class Map;
class Marker;
class Texture;

// Aircraft on a headless map: the nine aircraft model sets and the sleigh, built and registered
// with the map's marker manager as the flight tracker does, and markers placed from a list or at
// random. Used by qzmap-render, the render tests and the benchmarks.
class AircraftScene {
public:
    struct Placement {
        std::string type;
        // Height in metres.
        LatLon coordinate;
        // Degrees.
        double heading = 0;
        double pitch = 0;
        double roll = 0;
        std::optional<Vector3> tint;
        bool selected = false;
        // The caption the map's labels show.
        std::optional<std::string> label;
    };

    // Loads every model; a missing model file stops the program.
    explicit AircraftScene(Map &map);

    // "A330-200", "A380", ... in the flight tracker's order of model codes 1 to 9.
    static const std::vector<std::string> &aircraftTypes();
    // The aircraft types and "Santa".
    const ModelSet *modelSet(const std::string &type) const;

    // Adds a marker for the placement; none for an unknown type.
    std::shared_ptr<Marker> add(const Placement &placement);
    // `count` aircraft of every type at heights between `lowest` and `highest` metres (cruise
    // heights unless told), spread evenly over the globe or over a box in degrees, always the
    // same for the same seed.
    void addRandom(std::size_t count, std::uint32_t seed,
                   const std::optional<LatLonRect> &region = std::nullopt, double lowest = 9000,
                   double highest = 12000);

    // Placements from a JSON array of {"type", "lat", "lon", "alt" (metres), "heading", "pitch",
    // "roll" (degrees), "tint" ([r, g, b], 0-1), "selected", "label"}; none with the reason in `error`.
    static std::optional<std::vector<Placement>> placementsOf(const nlohmann::json &list, std::string &error);

private:
    ModelSet buildAircraftSet(const std::string &prefix);
    void attachPropellers(const std::string &prefix, const ModelSet &set);

    Map &map_;
    std::shared_ptr<Texture> propellerTexture_;
    std::map<std::string, ModelSet> modelSets_;
    std::size_t nextIdentifier_ = 0;
};

} // namespace qz
