#pragma once

#include "Math/Vector2.h"
#include "Platform/Image/Image.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qz::models {

using Color = std::array<uint8_t, 4>;

// One square power-of-two texture holding several source images and flat colour patches, so that
// a model draws with one diffuse texture. UVs are in the OBJ convention (v = 0 at the bottom row).
class TextureAtlas {
public:
    // Shelf packing, tallest image first; every image is halved until all fit in maxSize. An image
    // takes a slot of its own size and is drawn into it a little smaller, leaving a padding.
    TextureAtlas(std::vector<Image> images, const std::vector<Color> &colors, int maxSize);

    const Image &image() const { return atlas; }
    // A point of source image imageIndex (uv within [0, 1]) in the atlas.
    Vector2 imageUV(std::size_t imageIndex, Vector2 uv) const;
    // The centre of colour patch colorIndex.
    Vector2 colorUV(std::size_t colorIndex) const;

    // Moves a triangle's repeating uvs by whole tiles so that it lies in [0, 1] where it can, and
    // clamps what still sticks out: an atlas cannot repeat one of its parts.
    static std::array<Vector2, 3> wrapTriangle(std::array<Vector2, 3> uvs);

private:
    struct Region {
        int x = 0, y = 0, width = 0, height = 0;
    };
    static constexpr int PATCH = 8, PADDING = 2;

    Image atlas;
    std::vector<Region> regions;
    Region patches;
    int patchColumns = 1;

    Vector2 atlasUV(double x, double y) const;
    bool pack(const std::vector<Image> &images, int size, std::size_t colorCount);
};

} // namespace qz::models
