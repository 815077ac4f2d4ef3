#pragma once

#include "Renderer/Entities/SphereMesh.h"

namespace qz {

// The air around the globe: the far half of a shell seen from inside, a glow at the limb and a
// thin veil over the globe, depth-tested but never written.
class Atmosphere : public SphereMesh {
public:
    static constexpr double RADIUS = 1.025 * 5102.5096;
    static constexpr int SEGMENTS = 100;

    // The shell the map uses: centred at the origin, RADIUS, SEGMENTS x SEGMENTS.
    explicit Atmosphere(Map &map);

    void render(GPURenderCommandEncoder &commandEncoder) override;
};

} // namespace qz
