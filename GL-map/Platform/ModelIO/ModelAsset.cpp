/*
 * Reads an OBJ file through tinyobjloader and rebuilds each of its objects as a self-contained
 * indexed mesh. In the file all objects share one set of positions, normals and texture
 * coordinates, each indexed separately; meshOf() merges the three indices of a corner into one
 * vertex number, local to the mesh. It first collects the vertices, then picks an index width from
 * their count, then writes the faces into submeshes. One bad object fails the whole load.
 */
#include "Platform/ModelIO/ModelAsset.h"

#include <tiny_obj_loader.h>

#include <cstring>
#include <map>
#include <tuple>

namespace qz {

namespace {

// Interleaved record of a vertex: position, normal, texture coordinate.
constexpr std::size_t FLOATS_PER_VERTEX = 8;

// Goes by the count, not the highest index: 256 vertices end at index 255 and fit one byte, while
// 257 need two. Likewise 65536 still fit two bytes.
std::size_t indexWidthFor(std::size_t vertexCount) {
    if (vertexCount <= 0x100)
        return 1;
    if (vertexCount <= 0x10000)
        return 2;
    return 4;
}

// Writes in the machine's own byte order. The width must come from indexWidthFor() for the same
// mesh, or the casts would drop high bits.
void appendIndex(std::vector<std::uint8_t> &buffer, std::uint32_t index, std::size_t width) {
    const std::size_t at = buffer.size();
    buffer.resize(at + width);
    if (width == 1) {
        buffer[at] = static_cast<std::uint8_t>(index);
    } else if (width == 2) {
        const auto narrow = static_cast<std::uint16_t>(index);
        std::memcpy(buffer.data() + at, &narrow, 2);
    } else {
        std::memcpy(buffer.data() + at, &index, 4);
    }
}

// One object: every distinct (position, texture coordinate, normal) corner becomes a vertex.
std::optional<ModelAssetMesh> meshOf(const tinyobj::attrib_t &attrib, const tinyobj::mesh_t &source,
                                     const std::vector<tinyobj::material_t> &materials, std::string &error) {
    using Corner = std::tuple<int, int, int>;
    // Vertices are numbered by first appearance, which is also the order of their records, so a
    // number here is the position of its record.
    std::map<Corner, std::uint32_t> vertexOfCorner;
    std::vector<float> records;
    // One entry per face corner, kept at 32 bits because the final width is unknown until all
    // corners are seen.
    std::vector<std::uint32_t> cornerVertices;
    cornerVertices.reserve(source.indices.size());
    const auto count = [](const std::vector<tinyobj::real_t> &values, std::size_t per) {
        return static_cast<int>(values.size() / per);
    };
    for (const tinyobj::index_t &corner : source.indices) {
        // A position is required, but a normal or texture coordinate may be absent, which the
        // reader marks with -1; those two are therefore checked only against the upper bound.
        if (corner.vertex_index < 0 || corner.vertex_index >= count(attrib.vertices, 3) ||
            corner.normal_index >= count(attrib.normals, 3) ||
            corner.texcoord_index >= count(attrib.texcoords, 2)) {
            error = "a face refers to a vertex, normal or texture coordinate that the file does not have";
            return std::nullopt;
        }
        const Corner key{corner.vertex_index, corner.texcoord_index, corner.normal_index};
        // The size is taken before the insertion, so new corners get 0, 1, 2 and so on. Two
        // triangles sharing an edge with equal attributes make 4 vertices from 6 corners; a
        // differing normal at a shared position makes a separate vertex.
        auto [found, inserted] =
            vertexOfCorner.try_emplace(key, static_cast<std::uint32_t>(vertexOfCorner.size()));
        cornerVertices.push_back(found->second);
        if (!inserted)
            continue;
        // Zeroed so that a missing normal or texture coordinate reads as zeros and every record
        // keeps the same size.
        float record[FLOATS_PER_VERTEX] = {};
        for (int k = 0; k < 3; ++k)
            record[k] = attrib.vertices[3 * static_cast<std::size_t>(corner.vertex_index) + k];
        if (corner.normal_index >= 0)
            for (int k = 0; k < 3; ++k)
                record[3 + k] = attrib.normals[3 * static_cast<std::size_t>(corner.normal_index) + k];
        if (corner.texcoord_index >= 0)
            for (int k = 0; k < 2; ++k)
                record[6 + k] = attrib.texcoords[2 * static_cast<std::size_t>(corner.texcoord_index) + k];
        records.insert(records.end(), std::begin(record), std::end(record));
    }

    ModelAssetMesh mesh;
    mesh.vertexCount = vertexOfCorner.size();
    ModelAssetMesh::VertexBuffer buffer;
    buffer.stride = FLOATS_PER_VERTEX * sizeof(float);
    buffer.bytes.resize(records.size() * sizeof(float));
    std::memcpy(buffer.bytes.data(), records.data(), buffer.bytes.size());
    mesh.vertexBuffers.push_back(std::move(buffer));
    // With 4-byte floats the offsets are 0, 12 and 24 in a stride of 32 bytes. They must match the
    // slots filled in the record above.
    mesh.attributes = {{"position", 0, 0, 3},
                       {"normal", 0, 3 * sizeof(float), 3},
                       {"textureCoordinate", 0, 6 * sizeof(float), 2}};

    // Faces are triangles (the reader triangulates); consecutive faces of one material share a submesh.
    const std::size_t width = indexWidthFor(mesh.vertexCount);
    const std::size_t faces = source.indices.size() / 3;
    // The starting value has no effect, because the first face opens a submesh whatever its
    // material.
    int previousMaterialID = 0;
    for (std::size_t face = 0; face < faces; ++face) {
        const int materialID = face < source.material_ids.size() ? source.material_ids[face] : -1;
        // Only neighbouring faces are grouped: materials 0, 0, 1, 0 give three submeshes, keeping
        // the file's face order.
        if (face == 0 || materialID != previousMaterialID) {
            std::optional<ModelAssetMesh::Material> material;
            // An ID outside the table leaves the submesh without a material, while a known
            // material without a diffuse texture gives a Material with no baseColor.
            if (materialID >= 0 && static_cast<std::size_t>(materialID) < materials.size()) {
                const std::string &texture = materials[static_cast<std::size_t>(materialID)].diffuse_texname;
                material = ModelAssetMesh::Material{texture.empty() ? std::nullopt : std::optional(texture)};
            }
            mesh.submeshes.push_back({{}, width, std::move(material)});
            previousMaterialID = materialID;
        }
        for (std::size_t k = 0; k < 3; ++k)
            appendIndex(mesh.submeshes.back().indexBuffer, cornerVertices[face * 3 + k], width);
    }
    return mesh;
}

} // namespace

std::optional<ModelAsset> ModelAsset::load(const std::filesystem::path &file, std::string &error) {
    tinyobj::ObjReaderConfig config;
    // meshOf() relies on this: it takes every three indices as one face.
    config.triangulate = true;
    config.vertex_color = false;
    // Material files are looked for beside the model.
    config.mtl_search_path = file.parent_path().string();
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(file.string(), config)) {
        error = reader.Error().empty() ? "cannot read " + file.string() : reader.Error();
        return std::nullopt;
    }
    ModelAsset asset;
    for (const tinyobj::shape_t &shape : reader.GetShapes()) {
        // Objects without faces are skipped, so a file that parses may still give an asset with no
        // objects.
        if (shape.mesh.indices.empty())
            continue;
        auto mesh = meshOf(reader.GetAttrib(), shape.mesh, reader.GetMaterials(), error);
        if (!mesh)
            return std::nullopt;
        asset.objects.push_back(std::move(*mesh));
    }
    return asset;
}

} // namespace qz
