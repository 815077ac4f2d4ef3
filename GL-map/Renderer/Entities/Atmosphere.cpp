/*
 * Draws the shell that SphereMesh builds, but with its own pipeline and the camera uniforms alone,
 * so the inherited transform and colour play no part here.
 */
#include "Renderer/Entities/Atmosphere.h"

#include "MapRenderer.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"

namespace qz {

// 101 x 101 = 10,201 vertices, well within 16-bit indices.
Atmosphere::Atmosphere(Map &map) : SphereMesh(map, Vector3::zero(), RADIUS, SEGMENTS, SEGMENTS) {}

void Atmosphere::render(GPURenderCommandEncoder &encoder) {
    // The geometry never changes after creation; the flag is only consumed.
    mutex().sync([this] { dirtyVertices_ = false; });
    if (indices_.empty())
        return;
    encoder.setDepthStencilState(renderer_->noDepthWriteState());
    encoder.setRenderPipelineState(renderer_->atmospherePipelineState());
    encoder.setCullMode(GPUCullMode::front);
    encoder.setVertexBuffer(vertexBuffer_, 0, 0);
    encoder.setVertexBuffer(renderer_->cameraUniformBuffer(), 0, 1);
    encoder.setFragmentBuffer(renderer_->cameraUniformBuffer(), 0, 0);
    encoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, indices_.size(), GPUIndexType::uint16,
                                  indexBuffer_, 0);
    // Meshes such as PolygonExtrusionMesh set no cull mode themselves, so back-face culling has to
    // be in force again.
    encoder.setCullMode(GPUCullMode::back);
    encoder.setDepthStencilState(renderer_->defaultDepthState());
}

} // namespace qz
