/*
 * Collects triangles into submeshes by material and then shares their vertices. addTriangle()
 * stores three new vertices each time; weld() keeps the first of each equal group and rewrites the
 * indices to match. Counting and bounds go by the indices, not by the vertex array.
 */
#include "TriangleMesh.h"

#include <algorithm>
#include <unordered_map>

namespace qz::models {

void Bounds::add(Vector3 p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

std::size_t TriangleMesh::triangleCount() const {
    std::size_t count = 0;
    for (const Submesh &submesh : submeshes)
        count += submesh.indices.size() / 3;
    return count;
}

Bounds TriangleMesh::bounds() const {
    Bounds bounds;
    // A vertex that no index names does not widen the box, and a mesh without indices gives an
    // empty one.
    for (const Submesh &submesh : submeshes)
        for (uint32_t index : submesh.indices)
            bounds.add(vertices[index].position);
    return bounds;
}

void TriangleMesh::addTriangle(const std::string &material, const MeshVertex &a, const MeshVertex &b,
                               const MeshVertex &c) {
    auto found = std::find_if(submeshes.begin(), submeshes.end(),
                              [&](const Submesh &submesh) { return submesh.material == material; });
    if (found == submeshes.end()) {
        submeshes.push_back({material, {}});
        found = submeshes.end() - 1;
    }
    for (const MeshVertex &vertex : {a, b, c}) {
        found->indices.push_back(uint32_t(vertices.size()));
        vertices.push_back(vertex);
    }
}

namespace {

// Reads the same three fields that VertexKeyEqual compares, as equal keys must hash alike.
struct VertexKeyHash {
    std::size_t operator()(const MeshVertex &v) const noexcept {
        std::hash<Vector3> h3;
        return h3(v.position) ^ (h3(v.normal) * 31) ^ (std::hash<Vector2>()(v.uv) * 131);
    }
};

struct VertexKeyEqual {
    bool operator()(const MeshVertex &a, const MeshVertex &b) const {
        return a.position == b.position && a.normal == b.normal && a.uv == b.uv;
    }
};

} // namespace

void TriangleMesh::weld() {
    std::unordered_map<MeshVertex, uint32_t, VertexKeyHash, VertexKeyEqual> seen;
    std::vector<MeshVertex> welded;
    std::vector<uint32_t> remap(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // The size before the push is the new vertex's index: A, B, A gives remap 0, 1, 0 and
        // welded A, B.
        auto [it, inserted] = seen.try_emplace(vertices[i], uint32_t(welded.size()));
        if (inserted)
            welded.push_back(vertices[i]);
        remap[i] = it->second;
    }
    for (Submesh &submesh : submeshes)
        for (uint32_t &index : submesh.indices)
            index = remap[index];
    vertices = std::move(welded);
}

} // namespace qz::models
