/*
 * Keeps a fixed-size point buffer that updatePoints() overwrites and render() draws as textured
 * dots. The buffers are made once in the constructor, so a new set of points costs only a copy.
 * The point count links the two methods: it limits both what is written and what is drawn.
 */
#include "AR/ARPointCloudMesh.h"

#include "AR/ARMeshRenderer.h"
#include "Map.h"
#include "MapRenderer.h"
#include "Platform/Bundle.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Renderer/Texture.h"
#include "Support/Log.h"

#include <array>
#include <cstdint>
#include <numeric>

namespace qz {

namespace {

std::shared_ptr<Texture> loadDotTexture(MapRenderer *renderer) {
    auto url = Bundle::engine().url("ar-tracking-dot", "png");
    std::vector<std::uint8_t> bytes;
    if (!url || !Texture::readFile(url->string(), bytes))
        qzFatalError("Missing engine resource ar-tracking-dot.png");
    return Texture::make(renderer, bytes, false, false);
}
} // namespace

// The base class is initialised first, so renderer_ is already set when the dot texture is loaded.
ARPointCloudMesh::ARPointCloudMesh(Map &map)
    : Mesh(arMeshRenderer(map, "ARPointCloudMesh")), map_(map), dotTexture_(loadDotTexture(renderer_)) {
    std::array<std::uint16_t, MAX_POINTS> indices;
    // Indices simply count 0 to 149, so drawing the first n of them draws the first n points.
    std::iota(indices.begin(), indices.end(), std::uint16_t(0));
    vertexBuffer_ = renderer_->device()->newBuffer(MAX_POINTS * 4 * sizeof(float), "AR Point Cloud (Points)");
    indexBuffer_ = renderer_->device()->newBuffer(indices.data(), sizeof indices, "AR Point Cloud (Indices)");
    if (!vertexBuffer_ || !indexBuffer_)
        qzFatalError("ARPointCloudMesh could not create its buffers");
}

void ARPointCloudMesh::updatePoints(std::span<const Vector3> points) {
    // Sets the clamped count before the loop uses it: 200 points write 150, and an empty span
    // writes none and makes render() return early.
    setNumPoints(points.size());
    auto *out = static_cast<float *>(vertexBuffer_->contents());
    for (std::size_t i = 0; i < numPoints_; ++i) {
        out[4 * i] = static_cast<float>(points[i].x);
        out[4 * i + 1] = static_cast<float>(points[i].y);
        out[4 * i + 2] = static_cast<float>(points[i].z);
        // The fourth float fills each point up to 16 bytes, the stride the buffer was sized for.
        out[4 * i + 3] = 0;
    }
}

void ARPointCloudMesh::render(GPURenderCommandEncoder &encoder) {
    if (numPoints_ < 1 || !dotTexture_ || !dotTexture_->texture())
        return;
    encoder.setDepthStencilState(renderer_->noDepthWriteState());
    encoder.setRenderPipelineState(renderer_->arPointPipelineState());
    encoder.setVertexBuffer(vertexBuffer_, 0, 0);
    encoder.setVertexBuffer(renderer_->cameraUniformBuffer(), 0, 1);
    encoder.setFragmentTexture(dotTexture_->texture(), 0);
    encoder.setFragmentSamplerState(renderer_->mapTileSamplerState(), 0);
    encoder.drawIndexedPrimitives(GPUPrimitiveType::point, numPoints_, GPUIndexType::uint16, indexBuffer_, 0);
    // Depth state stays set on the encoder, so the default is put back for whatever is drawn next.
    encoder.setDepthStencilState(renderer_->defaultDepthState());
}

void ARPointCloudMesh::destroy() {
    Texture::releaseShare(dotTexture_);
}

} // namespace qz
