/*
 * Draws one textured rectangle from a four-corner vertex buffer and a fixed six-index buffer, both
 * allocated once at construction. Changing the frame rewrites the corners in the same buffer, so
 * frame_ and the buffer stay in step as long as changes go through setFrame. Drawing binds the
 * corners and the renderer's camera uniforms, then puts the default depth state back.
 */
#include "Renderer/Sprite.h"

#include "Map.h"
#include "MapRenderer.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Renderer/ShaderTypes.h"
#include "Support/Log.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace qz {

namespace {
// Called while the Mesh base is being initialised, so a map without a renderer stops the program
// before the constructor body uses renderer_.
MapRenderer *rendererOf(Map &map) {
    if (!map.renderer())
        qzFatalError("Sprite needs the map's renderer");
    return map.renderer();
}
} // namespace

Sprite::Sprite(Map &map, std::shared_ptr<GPUTexture> texture, const Rect &frame)
    : Mesh(rendererOf(map)), map_(map), texture_(std::move(texture)), frame_(frame) {
    // Two triangles over the corners in writeVertices order (bottom left, bottom right, top left,
    // top right). They share the diagonal 1-2 and wind the same way.
    static constexpr std::array<std::uint16_t, 6> QUAD = {0, 1, 2, 2, 1, 3};
    vertexBuffer_ = renderer_->device()->newBuffer(4 * sizeof(SpriteVertex), "Vertices");
    indexBuffer_ = renderer_->device()->newBuffer(QUAD.data(), sizeof(QUAD), "Indices");
    writeVertices();
}

void Sprite::setFrame(const Rect &frame) {
    frame_ = frame;
    writeVertices();
}

// A frame with origin (10, 20) and size (100, 50) gives left 10, top 20, right 110 and bottom 70.
void Sprite::writeVertices() {
    const float left = static_cast<float>(frame_.origin.x);
    const float top = static_cast<float>(frame_.origin.y);
    const float right = static_cast<float>(frame_.origin.x + frame_.size.x);
    const float bottom = static_cast<float>(frame_.origin.y + frame_.size.y);
    // Counter-clockwise on screen (y grows downwards here, upwards in clip space).
    const std::array<SpriteVertex, 4> corners = {{
        {{left, bottom}, {0, 1}},
        {{right, bottom}, {1, 1}},
        {{left, top}, {0, 0}},
        {{right, top}, {1, 0}},
    }};
    std::memcpy(vertexBuffer_->contents(), corners.data(), sizeof corners);
}

void Sprite::render(GPURenderCommandEncoder &encoder) {
    if (!texture_)
        return;
    encoder.setDepthStencilState(renderer_->noDepthWriteState());
    encoder.setRenderPipelineState(renderer_->spritePipelineState());
    encoder.setVertexBuffer(vertexBuffer_, 0, 0);
    encoder.setVertexBuffer(renderer_->cameraUniformBuffer(), 0, 1);
    encoder.setFragmentTexture(texture_, 0);
    encoder.setFragmentSamplerState(renderer_->mapTileSamplerState(), 0);
    encoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, 6, GPUIndexType::uint16, indexBuffer_, 0);
    // The encoder keeps its state between draws, so without this the meshes drawn next would not
    // write depth either.
    encoder.setDepthStencilState(renderer_->defaultDepthState());
}

} // namespace qz
