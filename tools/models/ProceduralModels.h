#pragma once

#include "SourceMesh.h"

namespace qz::models {

// Models built from simple solids, in the model frame (metres, +Y up, nose along -Z, +X right).
class ProceduralModels {
public:
    // The sleigh with Santa, his sack and five reindeer in harness ahead of it, centred.
    static SourceMesh sleigh();

    // A twin-engine medium helicopter of about 13.5 m without rotors. It is placed so that the
    // engine's rotor discs sit on it: main rotor hub at (0, 3.35, 0), tail rotor at the left of the
    // fin at (-0.58, 2.2, 8.5). The engine cowling is named so that it takes the airline colour.
    static SourceMesh helicopter();
};

} // namespace qz::models
