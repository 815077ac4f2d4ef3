/*
 * Builds and draws the vertical curtain beneath a line: the stored points become pairs of
 * vertices, one low and one raised, joined by triangles. Changing the line strings only marks the
 * vertices dirty. The next render() calls uploadVertexData(), which rebuilds the CPU arrays,
 * replaces both GPU buffers and then lets the draw go ahead. Altitude and alpha are read during
 * that build, so their values end up inside the vertices.
 */
#include "Renderer/Geometry/PolylineExtrusionMesh.h"

#include "MapRenderer.h"
#include "Math/Projection.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Renderer/Geometry/GeometryMeshSupport.h"

namespace qz {

PolylineExtrusionMesh::PolylineExtrusionMesh(Map &map, const Projection &projection,
                                             std::vector<std::vector<LatLon>> coordinates,
                                             std::vector<std::vector<Color>> colors)
    : Mesh(requireRenderer(map)), map_(map), projection_(projection), coordinates_(std::move(coordinates)),
      colors_(std::move(colors)) {
    markDirty();
    // The sphere is centred on the world origin and has a fixed radius, so culling does not depend
    // on geometry that has yet to be built.
    setBoundingSphere(BoundingSphere(Vector3::zero(), UNBUILT_LINE_RADIUS));
}

void PolylineExtrusionMesh::markDirty() {
    markVerticesDirty(*this);
}

void PolylineExtrusionMesh::setCoordinates(std::vector<LatLon> coordinates, std::vector<Color> colors) {
    // assign(1, ...) drops every earlier line string, whereas addCoordinates() keeps them and
    // appends one.
    coordinates_.assign(1, std::move(coordinates));
    colors_.assign(1, std::move(colors));
    markDirty();
}

void PolylineExtrusionMesh::addCoordinates(std::vector<LatLon> coordinates, std::vector<Color> colors) {
    coordinates_.push_back(std::move(coordinates));
    colors_.push_back(std::move(colors));
    markDirty();
}

void PolylineExtrusionMesh::buildGeometry() {
    data_.clear();
    indices_.clear();
    // Index of the first vertex of the current line string. It advances by two per point, which
    // keeps strings apart: no triangle joins the end of one to the start of the next.
    std::uint32_t base = 0;
    auto appendVertex = [this](const Vector3 &position, const Color &color) {
        Float3 high, low;
        writeHighLow(position, high, low);
        data_.insert(data_.end(),
                     {high.x, high.y, high.z, low.x, low.y, low.z, static_cast<float>(color.r),
                      static_cast<float>(color.g), static_cast<float>(color.b), static_cast<float>(alpha_)});
    };
    // Points and colours are paired by index, and the shorter list sets the limit at both levels,
    // so surplus entries are ignored.
    const std::size_t strings = std::min(coordinates_.size(), colors_.size());
    for (std::size_t i = 0; i < strings; ++i) {
        const auto &points = coordinates_[i];
        const std::size_t count = std::min(points.size(), colors_[i].size());
        for (std::size_t j = 0; j < count; ++j) {
            appendVertex(projection_.latLonToWorldPosition(points[j]), colors_[i][j]);
            appendVertex(projection_.latLonToWorldPosition(points[j], altitude_ * METER_SCALE),
                         colors_[i][j]);
            if (j == 0)
                continue;
            // u is this point's low vertex and u + 1 its raised one; u - 2 and u - 1 belong to the
            // point before. For j = 1 and base 0, u is 2 and the front triangles are 2, 0, 1 and
            // 2, 1, 3.
            const std::uint32_t u = base + 2 * static_cast<std::uint32_t>(j);
            // Both windings, so the curtain shows from either side.
            indices_.insert(indices_.end(),
                            {u, u - 2, u - 1, u, u - 1, u + 1, u - 1, u - 2, u, u + 1, u - 1, u});
        }
        base += 2 * static_cast<std::uint32_t>(count);
    }
    setBoundingSphere(BoundingSphere(Vector3::zero(), UNBUILT_LINE_RADIUS));
}

void PolylineExtrusionMesh::uploadVertexData() {
    if (!takeDirtyVertices(*this))
        return;
    buildGeometry();
    GPUDevice &device = *renderer_->device();
    vertexBuffer_ = data_.empty() ? nullptr
                                  : device.newBuffer(data_.data(), data_.size() * sizeof(float),
                                                     "Polyline Extrusion (Vertices)");
    indexBuffer_ = indices_.empty()
                       ? nullptr
                       : device.newBuffer(indices_.data(), indices_.size() * sizeof(std::uint32_t),
                                          "Polyline Extrusion (Indices)");
}

void PolylineExtrusionMesh::render(GPURenderCommandEncoder &commandEncoder) {
    uploadVertexData();
    // A string of one point yields two vertices but no index, so there may be nothing to draw even
    // with a vertex buffer.
    if (indices_.empty() || !vertexBuffer_ || !indexBuffer_)
        return;
    commandEncoder.setRenderPipelineState(renderer_->polylineExtrusionPipelineState());
    commandEncoder.setVertexBuffer(vertexBuffer_, 0, 0);
    commandEncoder.setVertexBuffer(renderer_->cameraUniformBuffer(), 0, 1);
    commandEncoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, indices_.size(), GPUIndexType::uint32,
                                         indexBuffer_, 0);
}

} // namespace qz
