/*
 * Holds the newest camera image in two textures and draws it over the whole viewport as a strip of
 * four vertices. Image and geometry change separately: one method replaces the texture contents,
 * the other rewrites the texture coordinates in the vertex buffer. Drawing combines both and does
 * nothing until the two textures exist.
 */
#include "AR/ARCameraPreview.h"

#include "AR/ARMeshRenderer.h"
#include "Map.h"
#include "MapRenderer.h"
#include "Platform/ARSession/ARFrame.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/GPU/GPUTexture.h"
#include "Support/Log.h"

#include <array>
#include <cstring>

namespace qz {

namespace {
// Clip x, y and texture u, v of a triangle strip covering the screen; v runs down the image.
constexpr std::array<float, ARCameraPreview::QUAD_FLOATS> QUAD = {-1, -1, 0, 1, 1, -1, 1, 1,
                                                                  -1, 1,  0, 0, 1, 1,  1, 0};

} // namespace

// The buffer starts with the plain quad, so before the first display transform the whole image is
// stretched over the viewport. Failure is fatal here, and the other methods use the buffer
// unchecked.
ARCameraPreview::ARCameraPreview(Map &map) : Mesh(arMeshRenderer(map, "ARCameraPreview")), map_(map) {
    vertexBuffer_ = renderer_->device()->newBuffer(QUAD.data(), sizeof QUAD, "AR Camera Preview");
    if (!vertexBuffer_)
        qzFatalError("ARCameraPreview could not create its buffer");
}

bool ARCameraPreview::upload(const ARPixelPlane &plane, int channels, std::shared_ptr<GPUTexture> &texture) {
    // The byte count must cover every row, or the copy would read past the end: 4 rows of 8 bytes
    // need 32.
    if (plane.channels != channels || plane.width < 1 || plane.height < 1 ||
        plane.bytes.size() < plane.bytesPerRow() * static_cast<std::size_t>(plane.height))
        return false;
    // The channel count needs no comparison, as each texture is passed with the same count on
    // every call: 1 for luma, 2 for chroma.
    if (!texture || texture->width() != plane.width || texture->height() != plane.height) {
        GPUTextureDescriptor descriptor;
        descriptor.pixelFormat = channels == 1 ? GPUPixelFormat::r8Unorm : GPUPixelFormat::rg8Unorm;
        descriptor.width = plane.width;
        descriptor.height = plane.height;
        descriptor.label = channels == 1 ? "AR Camera Luma" : "AR Camera Chroma";
        texture = renderer_->device()->newTexture(descriptor);
        if (!texture)
            return false;
    }
    texture->replaceRegion(GPURegion::make2D(0, 0, plane.width, plane.height), 0, plane.bytes.data(),
                           plane.bytesPerRow());
    return true;
}

void ARCameraPreview::updateCameraTextures(const ARFrame &frame) {
    const ARPixelBuffer &image = frame.capturedImage;
    if (image.planeCount() < 2)
        return;
    const ARPixelPlane &luma = image.planes[0];
    // A luma plane of 1279 by 719 needs a chroma plane of 640 by 360.
    const ARPixelPlane &chroma = image.planes[1];
    // The chroma plane covers the luma plane at half resolution, rounded up.
    if (chroma.width != (luma.width + 1) / 2 || chroma.height != (luma.height + 1) / 2)
        return;
    if (!upload(luma, 1, textureY_) || !upload(chroma, 2, textureCbCr_))
        return;
    hasReceivedFirstCameraFrame_ = true;
}

void ARCameraPreview::updateDisplayTransform(const ARFrame &frame, const Vector2 &viewportSize) {
    // Each viewport corner shows the image point the inverse display transform gives; always from
    // the quad's own corners, so repeated size changes do not compound.
    const Matrix3 toImage = frame.displayTransform(viewportSize).inverse();
    std::array<float, QUAD_FLOATS> quad = QUAD;
    for (std::size_t i = 0; i < quad.size(); i += 4) {
        // Positions stay as they are and just the texture coordinates move, so the quad still
        // fills the screen while the image is cropped.
        const Vector2 uv = toImage * Vector2(quad[i + 2], quad[i + 3]);
        quad[i + 2] = static_cast<float>(uv.x);
        quad[i + 3] = static_cast<float>(uv.y);
    }
    std::memcpy(vertexBuffer_->contents(), quad.data(), sizeof quad);
}

void ARCameraPreview::render(GPURenderCommandEncoder &encoder) {
    if (!textureY_ || !textureCbCr_)
        return;
    encoder.setCullMode(GPUCullMode::none);
    encoder.setRenderPipelineState(renderer_->arCameraPreviewState());
    // Without depth writes the image cannot hide the tiles and aircraft drawn after it.
    encoder.setDepthStencilState(renderer_->alwaysNoDepthWriteState());
    encoder.setVertexBuffer(vertexBuffer_, 0, 0);
    encoder.setFragmentTexture(textureY_, 0);
    encoder.setFragmentTexture(textureCbCr_, 1);
    encoder.setFragmentSamplerState(renderer_->mapTileSamplerState(), 0);
    encoder.setFragmentSamplerState(renderer_->mapTileSamplerState(), 1);
    encoder.drawPrimitives(GPUPrimitiveType::triangleStrip, 0, 4);
    // Puts back the culling and depth state that the AR drawing following this call relies on.
    encoder.setCullMode(GPUCullMode::back);
    encoder.setDepthStencilState(renderer_->defaultDepthState());
}

} // namespace qz
