#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qz {

// A mesh as the model reader hands it over: float vertex attributes found by name in vertex
// buffers, and submeshes each with an index buffer of its own width and an optional material.
struct ModelAssetMesh {
    struct Attribute {
        // "position", "normal", "textureCoordinate", ...
        std::string name;
        std::size_t bufferIndex = 0;
        // Bytes from the start of a vertex's record.
        std::size_t offset = 0;
        std::size_t componentCount = 0;
    };
    struct VertexBuffer {
        std::vector<std::uint8_t> bytes;
        std::size_t stride = 0;
    };
    struct Material {
        // The base colour's texture file name, as the material gives it.
        std::optional<std::string> baseColor;
    };
    struct Submesh {
        std::vector<std::uint8_t> indexBuffer;
        // Bytes per index: 1, 2 or 4.
        std::size_t indexWidth = 4;
        std::optional<Material> material;
    };

    std::size_t vertexCount = 0;
    std::vector<VertexBuffer> vertexBuffers;
    std::vector<Attribute> attributes;
    std::vector<Submesh> submeshes;
};

// A model file read into meshes: OBJ with its MTL. Each object of the file becomes a mesh, each
// run of faces with one material a submesh (faces without a material form submeshes without
// one); indices are stored in the narrowest width that addresses every vertex.
struct ModelAsset {
    std::vector<ModelAssetMesh> objects;

    // None, with the reader's message in `error`, when the file cannot be read or parsed.
    static std::optional<ModelAsset> load(const std::filesystem::path &file, std::string &error);
};

} // namespace qz
