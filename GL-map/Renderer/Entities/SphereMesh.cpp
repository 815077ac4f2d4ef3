/*
 * Builds a latitude-longitude grid of vertices on a sphere, uploads it with 16-bit indices, and
 * draws it with one transform and colour. The constructor runs create() once; render() then
 * refreshes the uniforms and issues the draw. Geometry is in local space around the origin, and
 * the position reaches the shader through the model matrix.
 */
#include "Renderer/Entities/SphereMesh.h"

#include "Map.h"
#include "MapRenderer.h"
#include "Math/Math.h"
#include "Math/SIMD.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Support/Log.h"

#include <cmath>
#include <cstring>

namespace qz {

namespace {
MapRenderer *rendererOf(Map &map) {
    if (!map.renderer())
        qzFatalError("SphereMesh needs the map's renderer");
    return map.renderer();
}
} // namespace

SphereMesh::SphereMesh(Map &map, const Vector3 &position, double radius, int widthSegments,
                       int heightSegments)
    : Mesh(rendererOf(map)), map_(map) {
    transform()->setPos(position);
    uniformBuffer_ = renderer_->device()->newBuffer(sizeof(FlatShadedPolygonMeshUniforms), "Uniforms");
    create(radius, widthSegments, heightSegments);
}

void SphereMesh::create(double radius, int widthSegments, int heightSegments) {
    if (widthSegments < 0 || heightSegments < 0)
        qzFatalError("SphereMesh segments must not be negative");
    // Widened before adding 1, so the largest int does not overflow.
    const std::size_t columns = static_cast<std::size_t>(widthSegments) + 1;
    const std::size_t rows = static_cast<std::size_t>(heightSegments) + 1;
    // 255 x 255 segments give 256 x 256 = 65,536 vertices, just allowed because the highest index
    // is 65,535.
    if (columns * rows > 65536)
        qzFatalError("SphereMesh has more vertices than 16-bit indices can address");

    std::vector<Float3> positions;
    positions.reserve(columns * rows);
    for (int iy = 0; iy <= heightSegments; ++iy) {
        // Runs from 0 at the +y pole to pi at the -y pole; the test for zero segments avoids
        // dividing by zero.
        const double theta = heightSegments > 0 ? static_cast<double>(iy) / heightSegments * Math::pi : 0;
        for (int ix = 0; ix <= widthSegments; ++ix) {
            // The last column lands on the first one again at a full turn, so the seam has its own
            // vertices and no index has to wrap around.
            const double phi = widthSegments > 0 ? static_cast<double>(ix) / widthSegments * Math::twoPi : 0;
            positions.push_back(Vector3(-radius * std::cos(phi) * std::sin(theta), radius * std::cos(theta),
                                        radius * std::sin(phi) * std::sin(theta))
                                    .simd());
        }
    }
    // Row by row: with 4 width segments a row has 5 vertices, so grid(1, 2) is 7.
    auto grid = [columns](int iy, int ix) {
        return static_cast<std::uint16_t>(iy * columns + ix);
    };
    indices_.clear();
    for (int iy = 0; iy < heightSegments; ++iy)
        for (int ix = 0; ix < widthSegments; ++ix) {
            // The corners of one cell: a and b on the upper row, c and d on the lower, with b and
            // c in column ix.
            const std::uint16_t a = grid(iy, ix + 1), b = grid(iy, ix), c = grid(iy + 1, ix),
                                d = grid(iy + 1, ix + 1);
            // The pole rows would give degenerate triangles.
            if (iy != 0)
                indices_.insert(indices_.end(), {a, b, d});
            // The first row keeps just b, c, d and the last just a, b, d, so 100 x 100 segments
            // make 2 * 100 * 99 = 19,800 triangles. A single row makes none, and render() then
            // returns early.
            if (iy != heightSegments - 1)
                indices_.insert(indices_.end(), {b, c, d});
        }

    vertexCount_ = positions.size();
    GPUDevice &device = *renderer_->device();
    vertexBuffer_ = device.newBuffer(positions.data(), positions.size() * sizeof(Float3), "Vertices");
    indexBuffer_ = device.newBuffer(indices_.data(), indices_.size() * sizeof(std::uint16_t), "Indices");
}

// Written afresh on each render, so setColor() or a moved transform shows without rebuilding the
// geometry.
void SphereMesh::updateUniforms() {
    auto *uniforms = static_cast<FlatShadedPolygonMeshUniforms *>(uniformBuffer_->contents());
    uniforms->modelMat = transform()->matrix().simd();
    uniforms->color = color_.simd();
}

void SphereMesh::render(GPURenderCommandEncoder &encoder) {
    if (indices_.empty())
        return;
    updateUniforms();
    encoder.setRenderPipelineState(renderer_->flatShadedPolygonPipelineState());
    encoder.setVertexBuffer(vertexBuffer_, 0, 0);
    encoder.setVertexBuffer(renderer_->cameraUniformBuffer(), 0, 1);
    encoder.setVertexBuffer(uniformBuffer_, 0, 2);
    encoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, indices_.size(), GPUIndexType::uint16,
                                  indexBuffer_, 0);
}

} // namespace qz
