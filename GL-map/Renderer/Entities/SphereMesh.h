#pragma once

#include "Math/Vector3.h"
#include "Math/Vector4.h"
#include "Renderer/Mesh.h"
#include "Renderer/ShaderTypes.h"

#include <cstdint>
#include <vector>

namespace qz {

class Map;
class QZMapView;

// A UV sphere drawn flat-shaded in one colour, lit by the sun.
class SphereMesh : public Mesh {
public:
    // The map's renderer must exist. At most 65,536 vertices: (widthSegments + 1) * (heightSegments + 1).
    SphereMesh(Map &map, const Vector3 &position, double radius, int widthSegments, int heightSegments);

    const std::vector<std::uint16_t> &indices() const { return indices_; }
    std::size_t vertexCount() const { return vertexCount_; }
    const Vector4 &color() const { return color_; }
    void setColor(const Vector4 &color) { color_ = color; }
    Map &map() const { return map_; }

    // Builds and uploads the geometry.
    void create(double radius, int widthSegments, int heightSegments);
    void render(GPURenderCommandEncoder &commandEncoder) override;

protected:
    void updateUniforms();

    Map &map_;
    std::vector<std::uint16_t> indices_;
    FlatShadedPolygonMeshUniforms uniforms_{};
    Vector4 color_{1, 1, 1, 1};
    std::size_t vertexCount_ = 0;
};

} // namespace qz
