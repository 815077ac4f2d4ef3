/*
 * Draws a textured unit quad once per marker with a single instanced call. The constructor builds
 * the quad's buffers, and render combines one transform and rotation speed common to all instances
 * with the per-marker records in the caller's buffer.
 */
#include "Renderer/Model/ModelAttachment.h"

#include "Map.h"
#include "MapRenderer.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/QZMapView.h"
#include "Renderer/ShaderTypes.h"
#include "Renderer/Texture.h"
#include "Support/Log.h"

#include <array>
#include <cstdint>

namespace qz {

namespace {

// Both faces of the quad, so that it shows from either side.
constexpr std::array<std::uint16_t, 12> QUAD_INDICES = {0, 1, 2, 0, 2, 3, 2, 1, 0, 3, 2, 0};
// The quad is centred on its own origin, so that its transform puts the disc on the hub.
constexpr float QUAD_Z = 0.0f;

MapRenderer *rendererOf(Map &map) {
    if (!map.renderer())
        qzFatalError("ModelAttachment needs the map's renderer");
    return map.renderer();
}

} // namespace

ModelAttachment::ModelAttachment(QZMapView &mapView, std::shared_ptr<Texture> texture, const Rect &uv)
    : ModelAttachment(mapView.map(), std::move(texture), uv) {}

ModelAttachment::ModelAttachment(Map &map, std::shared_ptr<Texture> texture, const Rect &uv)
    : Mesh(rendererOf(map)), map_(map), texture_(std::move(texture)) {
    // The rectangle selects a part of the texture: origin (0.5, 0) with size (0.5, 1) maps the
    // quad to u from 0.5 to 1 and v from 0 to 1, with v growing along +Y.
    const auto x = static_cast<float>(uv.origin.x), y = static_cast<float>(uv.origin.y);
    const auto w = static_cast<float>(uv.size.x), h = static_cast<float>(uv.size.y);
    const std::array<MarkerAttachmentVertex, 4> vertices = {{
        {{-0.5f, -0.5f, QUAD_Z}, {x, y}},
        {{-0.5f, 0.5f, QUAD_Z}, {x, y + h}},
        {{0.5f, 0.5f, QUAD_Z}, {x + w, y + h}},
        {{0.5f, -0.5f, QUAD_Z}, {x + w, y}},
    }};
    GPUDevice &device = *renderer_->device();
    // Created once, since the corners and indices never change afterwards; size and placement come
    // from the transform.
    vertexBuffer_ = device.newBuffer(vertices.data(), sizeof vertices, "Vertices");
    indexBuffer_ = device.newBuffer(QUAD_INDICES.data(), sizeof QUAD_INDICES, "Indices");
}

// `offset` is the byte position of the first marker's record in the buffer, and the records of the
// others must follow it in sequence.
void ModelAttachment::render(GPURenderCommandEncoder &commandEncoder,
                             const std::vector<std::shared_ptr<Marker>> &markers,
                             const std::shared_ptr<GPUBuffer> &markerUniformBuffer, std::size_t offset) {
    if (markers.empty())
        return;
    MarkerAttachmentUniforms uniforms{};
    uniforms.modelMat = transform()->matrix().simd();
    uniforms.rotationSpeed = rotationSpeed_;
    commandEncoder.setVertexBuffer(vertexBuffer_, 0, 0);
    commandEncoder.setVertexBuffer(renderer_->cameraUniformBuffer(), 0, 1);
    // Bound from its start, because the draw call selects the first record through the base
    // instance instead.
    commandEncoder.setVertexBuffer(markerUniformBuffer, 0, 2);
    // Small per-draw data: streamed with the draw rather than a buffer of its own.
    commandEncoder.setVertexBytes(&uniforms, sizeof uniforms, 3);
    // Without a texture, slot 0 keeps whatever the encoder had bound.
    if (texture_)
        commandEncoder.setFragmentTexture(texture_->texture(), 0);
    commandEncoder.setFragmentSamplerState(renderer_->modelDiffuseSamplerState(), 0);
    // The byte offset becomes a record number: 3 * sizeof(ModelMeshInstanceUniforms) gives base
    // instance 3. It must be a whole multiple of the record size, as the division drops any
    // remainder.
    commandEncoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, QUAD_INDICES.size(),
                                         GPUIndexType::uint16, indexBuffer_, 0, markers.size(), 0,
                                         offset / sizeof(ModelMeshInstanceUniforms));
}

} // namespace qz
