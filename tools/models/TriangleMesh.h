#pragma once

#include "Math/Vector2.h"
#include "Math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz::models {

// An axis-aligned box; empty until the first point is added.
struct Bounds {
    Vector3 min{1e30, 1e30, 1e30};
    Vector3 max{-1e30, -1e30, -1e30};

    void add(Vector3 p);
    bool isEmpty() const { return min.x > max.x; }
    Vector3 size() const { return max - min; }
    Vector3 center() const { return (min + max) * 0.5; }
};

// UVs follow the OBJ convention: v = 0 is the bottom row of the image.
struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
};

struct Submesh {
    std::string material;
    std::vector<uint32_t> indices;
};

struct MeshMaterial {
    std::string name;
    std::string diffuseTexture; // file name beside the model, e.g. "C172_Diffuse.png"
};

// An indexed triangle mesh in the model frame (metres, +Y up, nose along -Z, +X to the right wing),
// split into submeshes that each name one material.
struct TriangleMesh {
    std::vector<MeshVertex> vertices;
    std::vector<Submesh> submeshes;
    std::vector<MeshMaterial> materials;

    std::size_t triangleCount() const;
    Bounds bounds() const;
    // Appends a triangle to the submesh of material, creating both when needed; vertices are not shared.
    void addTriangle(const std::string &material, const MeshVertex &a, const MeshVertex &b,
                     const MeshVertex &c);
    // Merges equal vertices (exactly equal position, normal and uv) so that the simplifier sees the topology.
    void weld();
};

} // namespace qz::models
