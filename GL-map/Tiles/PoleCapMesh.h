#pragma once

#include "Renderer/Mesh.h"
#include "Renderer/ShaderTypes.h"

#include <cstdint>
#include <vector>

namespace qz {

class Map;

enum class PoleCapMeshType { north, south };

// Closes the globe beyond the latitudes Web-Mercator tiles cover: a fan from the pole to a ring
// at 85 degrees, slightly overlapping the tiles.
class PoleCapMesh : public Mesh {
public:
    static constexpr int RING_VERTICES = 40;

    PoleCapMesh(Map &map, PoleCapMeshType type);

    PoleCapMeshType type() const { return type_; }
    const std::vector<MapTileVertex> &vertices() const { return vertices_; }
    const std::vector<std::uint16_t> &indices() const { return indices_; }

    void uploadVertexData() override;
    void render(GPURenderCommandEncoder &commandEncoder) override;

private:
    void build();

    Map &map_;
    PoleCapMeshType type_;
    MapTileMeshUniforms uniforms_{};
    std::vector<MapTileVertex> vertices_;
    std::vector<std::uint16_t> indices_;
};

} // namespace qz
