/*
 * Builds a triangle fan around one pole and draws it. The constructor computes vertices and
 * indices on the CPU and raises a dirty flag under the mutex. Each render call goes through the
 * upload first, which takes that flag and makes the GPU buffers if it was raised, then issues one
 * indexed draw. Without a renderer the geometry still exists, but nothing is uploaded or drawn.
 */
#include "Tiles/PoleCapMesh.h"

#include "Map.h"
#include "MapRenderer.h"
#include "Math/Constants.h"
#include "Math/Math.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"

#include <cmath>
#include <cstring>

namespace qz {

PoleCapMesh::PoleCapMesh(Map &map, PoleCapMeshType type) : Mesh(map.renderer()), map_(map), type_(type) {
    build();
}

void PoleCapMesh::build() {
    const bool north = type_ == PoleCapMeshType::north;
    const double poleLatitude = (north ? 90.0 : -90.0) * DEG2RAD;
    const double ringLatitude = (north ? 85.0 : -85.0) * DEG2RAD;
    auto vertex = [](double lat, double lon) {
        // The y axis runs through the poles; longitude 0 lies on +z and 90 east on +x.
        const Vector3 p =
            Vector3(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)) *
            EARTH_RADIUS;
        const Math::HighLowVector3 split = Math::encodeHighPrecisionVector3(p);
        MapTileVertex v{};
        v.positionHigh = split.high;
        v.positionLow = split.low;
        v.normal = p.normalized().simd();
        return v;
    };
    vertices_.clear();
    vertices_.push_back(vertex(poleLatitude, 0));
    // Ring vertices follow the pole at index 0, 9 degrees apart from -180 to 171; 180 would repeat
    // the first.
    for (int i = 0; i < RING_VERTICES; ++i)
        vertices_.push_back(
            vertex(ringLatitude, (static_cast<double>(i) / RING_VERTICES * 360.0 - 180.0) * DEG2RAD));
    indices_.clear();
    for (int i = 0; i < RING_VERTICES; ++i) {
        const auto ring = static_cast<std::uint16_t>(i + 1);
        // The last triangle closes the ring: at i = 39 it joins vertex 40 back to vertex 1, not to
        // a missing 41.
        const auto next = static_cast<std::uint16_t>(i == RING_VERTICES - 1 ? 1 : i + 2);
        // Seen from outside the globe, eastward runs the opposite way round at the south pole, so
        // the order is reversed to keep both caps counter-clockwise.
        if (north)
            indices_.insert(indices_.end(), {0, ring, next});
        else
            indices_.insert(indices_.end(), {next, ring, 0});
    }
    mutex().sync([this] { dirtyVertices_ = true; });
    if (renderer_)
        uniformBuffer_ = renderer_->device()->newBuffer(sizeof(MapTileMeshUniforms), "PoleCap(Uniforms)");
}

void PoleCapMesh::uploadVertexData() {
    // Reading and clearing in one locked step keeps a flag raised during the upload for the next
    // call.
    const bool dirty = mutex().sync([this] { return std::exchange(dirtyVertices_, false); });
    if (!dirty || !renderer_)
        return;
    GPUDevice &device = *renderer_->device();
    vertexBuffer_ =
        device.newBuffer(vertices_.data(), vertices_.size() * sizeof(MapTileVertex), "Pole Cap (Vertices)");
    indexBuffer_ =
        device.newBuffer(indices_.data(), indices_.size() * sizeof(std::uint16_t), "Pole Cap (Indices)");
    uniforms_.vertexColor =
        type_ == PoleCapMeshType::north ? Float3{20.0f / 255, 39.0f / 255, 64.0f / 255} : Float3{1, 1, 1};
    std::memcpy(uniformBuffer_->contents(), &uniforms_, sizeof uniforms_);
}

void PoleCapMesh::render(GPURenderCommandEncoder &encoder) {
    uploadVertexData();
    if (indices_.empty() || !vertexBuffer_)
        return;
    encoder.setRenderPipelineState(renderer_->mapPoleCapPipelineState());
    encoder.setVertexBuffer(vertexBuffer_, 0, 0);
    encoder.setVertexBuffer(renderer_->cameraUniformBuffer(), 0, 1);
    encoder.setVertexBuffer(uniformBuffer_, 0, 2);
    encoder.setFragmentBuffer(renderer_->cameraUniformBuffer(), 0, 0);
    encoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, indices_.size(), GPUIndexType::uint16,
                                  indexBuffer_, 0);
}

} // namespace qz
