#pragma once

#include "MeshSimplifier.h"
#include "Platform/Image/Image.h"
#include "TriangleMesh.h"

#include <string>

namespace qz::models {

// The coarsest level of detail: a few hundred triangles textured with small pictures of the full
// model. The imposter texture is a 2 x 2 grid of orthographic views (top, bottom, right side,
// front) stretched over the model's bounds; every coarse triangle takes its uvs from the view its
// face looks at.
class ImposterBaker {
public:
    enum class View { Top, Bottom, Side, Front };

    // Renders the views of a textured mesh (uvs into diffuse) at cellSize pixels each; the space
    // around the silhouettes takes the nearest model colour so that a coarse triangle sticking out
    // a little still looks right.
    static Image render(const TriangleMesh &mesh, const Image &diffuse, const Bounds &bounds, int cellSize);

    static View viewFacing(Vector3 normal);
    // Where a point appears in the texture (OBJ uvs) when seen in view.
    static Vector2 uv(Vector3 position, View view, const Bounds &bounds);

    // The coarse triangles as a one-material mesh whose uvs point into the imposter texture.
    static TriangleMesh mesh(const std::vector<Triangle> &triangles, const Bounds &bounds,
                             const MeshMaterial &material);
};

} // namespace qz::models
