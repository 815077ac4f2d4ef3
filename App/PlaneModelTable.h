#pragma once

#include "Math/Quaternion.h"
#include "Math/Rect.h"
#include "Math/Vector3.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quorza {

// A spinning disc (propeller or rotor) carried by an aircraft model: a rectangle of the propeller
// atlas placed in model space.
struct PlaneAttachmentSpec {
    qz::Rect atlasRect;
    qz::Vector3 position;
    qz::Vector3 scale;
    qz::Quaternion rotation;
    // None: the engine's default speed.
    std::optional<float> rotationSpeed;
    // The levels of detail 0 to lastLevel carry it.
    int lastLevel = 0;
};

// One of the aircraft model sets: the name prefix of its model and texture files and what it carries.
struct PlaneModelKind {
    std::string_view prefix;
    std::span<const PlaneAttachmentSpec> attachments;
    // Helicopters hover level whatever their vertical rate.
    bool pitchLocked = false;
};

// The model sets by the "model" code of a positions record, and the sleigh.
class PlaneModelTable {
public:
    static constexpr std::string_view SLEIGH_PREFIX = "Santa";

    // The nine aircraft kinds in the order their sets are built.
    static std::span<const PlaneModelKind> kinds();
    // Codes 1 to 9; any other code is a 737.
    static const PlaneModelKind &kindForCode(std::int64_t code);
};

} // namespace quorza
