#pragma once

#include "TextureAtlas.h"
#include "TriangleMesh.h"

#include <string>
#include <vector>

namespace qz::models {

// A model before conversion: loose triangles, each textured by one of the source images or painted
// with a flat colour, and named after the part it came from.
struct SourceTriangle {
    Vector3 position[3];
    Vector3 normal[3];
    Vector2 uv[3];
    int image = -1; // index into images, or -1 for the flat colour
    Color color{255, 255, 255, 255};
    std::string part;
};

struct SourceMesh {
    std::vector<Image> images;
    std::vector<SourceTriangle> triangles;

    Bounds bounds() const {
        Bounds bounds;
        for (const SourceTriangle &t : triangles)
            for (const Vector3 &p : t.position)
                bounds.add(p);
        return bounds;
    }
};

} // namespace qz::models
