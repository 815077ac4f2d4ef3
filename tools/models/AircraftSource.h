#pragma once

#include "SourceMesh.h"

#include <optional>
#include <string>
#include <vector>

namespace qz::models {

// Which source model makes an aircraft model set, and how to fit it to the model frame.
struct AircraftRecipe {
    std::string prefix;                    // model set name, e.g. "B737-800"
    std::string model;                     // .ac file, relative to the aircraft folder
    std::vector<std::string> textureDirs;  // where its textures are looked for, after the model's own folder
    double length = 0;                     // real length in metres, nose to tail
    std::vector<std::string> dropParts;    // parts left out (gear, lights, spinning props), by name fragment
    std::vector<std::string> dropTextures; // parts left out by their texture's name (cabin interiors)
    std::vector<std::string> anchorParts;  // optional: parts whose centre lands on anchor (propeller hubs)
    Vector3 anchor;
};

// Loads an AC3D aircraft into the model frame: +Y up, nose along -Z, right wing along +X, scaled to
// its real length, centred on its bounds (or with its anchor parts' centre on the anchor). AC3D
// aircraft are drawn with the nose along -X and +Z to the left, +Y up.
class AircraftSource {
public:
    struct Result {
        std::optional<SourceMesh> mesh;
        std::string error;
    };

    static Result load(const AircraftRecipe &recipe, const std::string &aircraftFolder);

    // Whether a part name contains one of the fragments, ignoring case.
    static bool nameMatches(const std::string &name, const std::vector<std::string> &fragments);
    // The file frame to the model frame (before scaling).
    static Vector3 toModelFrame(Vector3 v);
};

} // namespace qz::models
