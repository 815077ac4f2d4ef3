#pragma once

#include "TriangleMesh.h"

#include <array>
#include <vector>

namespace qz::models {

using Triangle = std::array<Vector3, 3>;

// Coarser levels of detail with meshoptimizer.
class MeshSimplifier {
public:
    // Each submesh reduced to about ratio of its triangles. Edge collapses that keep the shape within
    // maxError (relative to the mesh size) come first; where texture seams stop them short of the
    // target, clustering finishes the job. Materials, uvs and normals of kept vertices are kept.
    static TriangleMesh simplify(const TriangleMesh &mesh, double ratio, double maxError);

    // The whole mesh as at most maxTriangles triangles of positions only, seams ignored.
    static std::vector<Triangle> coarseTriangles(const TriangleMesh &mesh, std::size_t maxTriangles);
};

} // namespace qz::models
