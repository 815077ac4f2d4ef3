#pragma once

#include "Renderer/Geometry/PolygonExtrusionGeometry.h"
#include "Renderer/Mesh.h"
#include "Renderer/ShaderTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qz {

class GPUBuffer;
class Map;
class Projection;
class QZMapView;

// Filled areas and prisms on the globe from ready-made triangulations. Extruded geometry is drawn with
// depth writes; flat geometry afterwards without, so it lies on the ground like a decal. Drawn whatever
// the camera sees.
class PolygonExtrusionMesh : public Mesh {
public:
    PolygonExtrusionMesh(Map &map, const Projection &projection);
    PolygonExtrusionMesh(QZMapView &mapView, const Projection &projection);

    Map &map() const { return map_; }
    const Projection &projection() const { return projection_; }

    // Appends the geometry's faces and walls; an outline that is to be closed repeats its first point.
    void addSubmesh(const PolygonExtrusionGeometry &geometry);

    void uploadVertexData() override;
    void render(GPURenderCommandEncoder &commandEncoder) override;

    const std::vector<PolygonMeshVertex> &vertices() const { return vertices_; }
    const std::vector<std::uint32_t> &indices() const { return indices_; }
    const std::vector<PolygonMeshVertex> &flatVertices() const { return flatVertices_; }
    const std::vector<std::uint32_t> &flatIndices() const { return flatIndices_; }

private:
    void appendFace(const PolygonExtrusionGeometry &geometry, double height,
                    std::vector<PolygonMeshVertex> &vertices, std::vector<std::uint32_t> &indices,
                    std::vector<Vector3> *positions) const;
    void appendWalls(const PolygonExtrusionGeometry &geometry, double top, double base);

    Map &map_;
    const Projection &projection_;
    std::vector<PolygonMeshVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<PolygonMeshVertex> flatVertices_;
    std::vector<std::uint32_t> flatIndices_;
    std::shared_ptr<GPUBuffer> flatVertexBuffer_;
    std::shared_ptr<GPUBuffer> flatIndexBuffer_;
};

} // namespace qz
