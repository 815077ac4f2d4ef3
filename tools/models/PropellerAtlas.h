#pragma once

#include "Platform/Image/Image.h"

namespace qz::models {

// The engine's propeller and rotor texture: a 2 x 2 atlas of motion-blurred discs on a transparent
// background, in texture coordinates with (0, 0) at the first row: main rotor at (0, 0), tail
// rotor at (0.5, 0), six-blade propeller at (0, 0.5), two-blade propeller at (0.5, 0.5).
class PropellerAtlas {
public:
    static Image draw(int size);
};

} // namespace qz::models
