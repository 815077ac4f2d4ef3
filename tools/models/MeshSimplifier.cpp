/*
 * Reduces meshes with meshoptimizer in two ways that share reduce. simplify works submesh by
 * submesh and returns a compact mesh with its materials, while coarseTriangles merges everything
 * into bare triangles. reduce may try error-bounded edge collapse first and falls back to
 * clustering when too many indices remain.
 */
#include "MeshSimplifier.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <unordered_map>

namespace qz::models {

namespace {

std::vector<float> floatPositions(const std::vector<MeshVertex> &vertices) {
    std::vector<float> positions;
    positions.reserve(vertices.size() * 3);
    for (const MeshVertex &v : vertices) {
        positions.push_back(float(v.position.x));
        positions.push_back(float(v.position.y));
        positions.push_back(float(v.position.z));
    }
    return positions;
}

// At most a quarter more than targetIndices indices.
std::vector<uint32_t> reduce(const std::vector<uint32_t> &indices, const std::vector<float> &positions,
                             std::size_t targetIndices, double maxError, bool sloppyOnly) {
    // The limit is rounded down to whole triangles: a target of 30 allows 37, which becomes 36.
    std::size_t vertexCount = positions.size() / 3, limit = (targetIndices + targetIndices / 4) / 3 * 3;
    // The library needs room for the full input count in its destination, so the buffer is shrunk
    // only afterwards.
    std::vector<uint32_t> result(indices.size());
    std::size_t count = indices.size();
    if (!sloppyOnly)
        count = meshopt_simplify(result.data(), indices.data(), indices.size(), positions.data(), vertexCount,
                                 sizeof(float) * 3, targetIndices, float(maxError), 0, nullptr);
    else
        result = indices;
    if (count <= limit) {
        result.resize(count);
        return result;
    }
    // Clustering lands only roughly on its target: search the request that gives the most indices
    // within the limit.
    std::vector<uint32_t> best, attempt(indices.size());
    // The search relies on larger requests giving more indices. With target 300, limit 375 and
    // 1200 indices, a first result of 390 lowers high to 299 and the next request is 150; a result
    // of 240 raises low to 303 and the next is 750. It ends early once a result lies between
    // target and limit. If no attempt fits, best stays empty.
    std::size_t low = 3, high = indices.size();
    for (int round = 0; round < 10 && low < high; ++round) {
        std::size_t request = std::clamp(targetIndices, low, high);
        if (round > 0)
            request = (low + high) / 2 / 3 * 3;
        std::size_t n =
            meshopt_simplifySloppy(attempt.data(), indices.data(), indices.size(), positions.data(),
                                   vertexCount, sizeof(float) * 3, request, 1.0f, nullptr);
        if (n > limit) {
            high = request - 1;
        } else {
            if (n > best.size())
                best.assign(attempt.begin(), attempt.begin() + long(n));
            if (n >= targetIndices)
                break;
            low = request + 3;
        }
    }
    return best;
}

} // namespace

TriangleMesh MeshSimplifier::simplify(const TriangleMesh &mesh, double ratio, double maxError) {
    std::vector<float> positions = floatPositions(mesh.vertices);
    TriangleMesh simplified;
    simplified.materials = mesh.materials;
    // Maps old vertex indices to new ones across all submeshes, so a shared vertex is copied once
    // and unused ones drop out.
    std::unordered_map<uint32_t, uint32_t> kept;
    for (const Submesh &submesh : mesh.submeshes) {
        // Rounds down to whole triangles but asks for at least one: 999 indices at 0.3 give 299,
        // then 297.
        std::size_t target =
            std::max<std::size_t>(3, std::size_t(double(submesh.indices.size()) * ratio) / 3 * 3);
        Submesh reduced{submesh.material, {}};
        for (uint32_t index : reduce(submesh.indices, positions, target, maxError, false)) {
            auto [it, inserted] = kept.try_emplace(index, uint32_t(simplified.vertices.size()));
            if (inserted)
                simplified.vertices.push_back(mesh.vertices[index]);
            reduced.indices.push_back(it->second);
        }
        // Clustering can leave nothing of a submesh; it is then omitted, though its material stays
        // in the list.
        if (!reduced.indices.empty())
            simplified.submeshes.push_back(std::move(reduced));
    }
    return simplified;
}

std::vector<Triangle> MeshSimplifier::coarseTriangles(const TriangleMesh &mesh, std::size_t maxTriangles) {
    // Weld by position alone so that clustering sees one connected surface across texture seams.
    std::unordered_map<Vector3, uint32_t> byPosition;
    std::vector<MeshVertex> unique;
    std::vector<uint32_t> indices;
    for (const Submesh &submesh : mesh.submeshes)
        for (uint32_t index : submesh.indices) {
            auto [it, inserted] =
                byPosition.try_emplace(mesh.vertices[index].position, uint32_t(unique.size()));
            if (inserted)
                unique.push_back(mesh.vertices[index]);
            indices.push_back(it->second);
        }
    std::vector<float> positions = floatPositions(unique);
    // Asking for four fifths leaves room for the extra quarter reduce allows: 300 triangles give a
    // target of 720 indices and a limit of 900, which is 300 triangles again.
    std::vector<uint32_t> reduced = reduce(indices, positions, maxTriangles * 3 * 4 / 5, 1, true);
    std::vector<Triangle> triangles;
    for (std::size_t i = 0; i + 2 < reduced.size(); i += 3) {
        Triangle t{unique[reduced[i]].position, unique[reduced[i + 1]].position,
                   unique[reduced[i + 2]].position};
        // Drops triangles without area, which have no normal for ImposterBaker::mesh to pick a
        // view by.
        if ((t[1] - t[0]).cross(t[2] - t[0]).lengthSquared() > 0)
            triangles.push_back(t);
    }
    return triangles;
}

} // namespace qz::models
