/*
 * Uploads a fixed cube once and draws it with a cube-map texture. The constructor does all the
 * loading and treats a missing renderer or texture as fatal, so render() can use both without
 * checks. The draw changes the depth state and restores the default afterwards.
 */
#include "Renderer/Entities/Skybox.h"

#include "Map.h"
#include "MapRenderer.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Renderer/Texture.h"
#include "Support/Log.h"

#include <array>

namespace qz {

namespace {

// Twelve triangles of the unit cube, six vertices per face, faces z-, x-, x+, z+, y+, y-.
constexpr std::array<float, Skybox::VERTEX_COUNT * 4> CUBE = {
    // clang-format off
    -1, 1, -1, 1, -1, -1, -1, 1, 1, -1, -1, 1, 1, -1, -1, 1, 1, 1, -1, 1, -1, 1, -1, 1,
    -1, -1, 1, 1, -1, -1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, 1, 1, -1, -1, 1, 1,
    1, -1, -1, 1, 1, -1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, 1, 1, -1, -1, 1,
    -1, -1, 1, 1, -1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, 1, 1, -1, -1, 1, 1,
    -1, 1, -1, 1, 1, 1, -1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, 1, 1, 1, -1, 1, -1, 1,
    -1, -1, -1, 1, -1, -1, 1, 1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, 1, 1, 1, -1, 1, 1,
    // clang-format on
};

// Called while the Mesh base is being initialised, so a missing renderer stops here, before the
// texture and buffer code uses it.
MapRenderer *rendererOf(Map &map) {
    if (!map.renderer())
        qzFatalError("Skybox needs the map's renderer");
    return map.renderer();
}

} // namespace

// The order matters: the Mesh base is set up before the members, so renderer_ is already valid
// when texture_ is made from it.
Skybox::Skybox(Map &map, const std::vector<std::string> &cubemapURLs, const Vector3 &position)
    : Mesh(rendererOf(map)), map_(map), texture_(Texture::makeCube(renderer_, cubemapURLs)) {
    if (!texture_)
        qzFatalError("Failed to load Skybox textures");
    transform()->setPos(position);
    // 36 vertices of four floats, 576 bytes; the data never changes, so it is not kept dirty or
    // uploaded again.
    vertexBuffer_ = renderer_->device()->newBuffer(CUBE.data(), sizeof(CUBE), "Vertices");
}

void Skybox::render(GPURenderCommandEncoder &encoder) {
    // The cube leaves no depth behind, so whatever is drawn later can cover it.
    encoder.setDepthStencilState(renderer_->noDepthWriteState());
    encoder.setRenderPipelineState(renderer_->skyboxPipelineState());
    encoder.setVertexBuffer(vertexBuffer_, 0, 0);
    encoder.setVertexBuffer(renderer_->cameraUniformBuffer(), 0, 1);
    encoder.setFragmentTexture(texture_->texture(), 0);
    encoder.setFragmentSamplerState(renderer_->mapTileSamplerState(), 0);
    encoder.drawPrimitives(GPUPrimitiveType::triangle, 0, VERTEX_COUNT);
    encoder.setDepthStencilState(renderer_->defaultDepthState());
}

} // namespace qz
