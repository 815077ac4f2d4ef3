#pragma once

#include "Math/Vector2.h"
#include "Platform/Image/Image.h"

#include <array>
#include <vector>

namespace qz::models {

// The textures that go with a diffuse atlas, in its uv space.
class SurfaceMaps {
public:
    // Tangent-space normals (RGB = normal * 0.5 + 0.5) from the brightness of the diffuse texture
    // taken as a faint height field, so that panel lines and windows catch the light; size is a
    // power of two no larger than the diffuse.
    static Image normalMap(const Image &diffuse, int size);

    // White where the airline colour applies (the given uv triangles, OBJ uvs), black elsewhere;
    // grown by one texel so that filtering at the edges keeps the tint.
    static Image tintMask(const std::vector<std::array<Vector2, 3>> &tinted, int size);

    static Image scaledDown(Image image, int size);
};

} // namespace qz::models
