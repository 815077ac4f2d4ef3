#pragma once

#include "Platform/GPU/GPUTypes.h"

#include <cstddef>
#include <memory>

namespace qz {

class GPUBuffer;
class GPUDepthStencilState;
class GPURenderPipelineState;
class GPUSamplerState;
class GPUTexture;

// Encodes the draws of one render pass. State stays set across draws until changed.
// Buffer indices are per stage, as the shaders see them.
class GPURenderCommandEncoder {
public:
    virtual ~GPURenderCommandEncoder() = default;

    virtual void setFrontFacingWinding(GPUWinding winding) = 0;
    virtual void setCullMode(GPUCullMode mode) = 0;
    virtual void setTriangleFillMode(GPUTriangleFillMode mode) = 0;
    virtual void setDepthStencilState(const std::shared_ptr<GPUDepthStencilState> &state) = 0;
    virtual void setRenderPipelineState(const std::shared_ptr<GPURenderPipelineState> &state) = 0;

    virtual void setVertexBuffer(const std::shared_ptr<GPUBuffer> &buffer, std::size_t offset,
                                 std::size_t index) = 0;
    virtual void setVertexBufferOffset(std::size_t offset, std::size_t index) = 0;
    // Small data copied at once, such as per-draw uniforms.
    virtual void setVertexBytes(const void *bytes, std::size_t length, std::size_t index) = 0;
    virtual void setFragmentBuffer(const std::shared_ptr<GPUBuffer> &buffer, std::size_t offset,
                                   std::size_t index) = 0;
    virtual void setFragmentTexture(const std::shared_ptr<GPUTexture> &texture, std::size_t index) = 0;
    virtual void setFragmentSamplerState(const std::shared_ptr<GPUSamplerState> &sampler,
                                         std::size_t index) = 0;

    // Instanced draws see instance indices from `baseInstance` on: per-instance records are read
    // from that record of the instance buffer, which stays bound at offset 0.
    virtual void drawPrimitives(GPUPrimitiveType type, std::size_t vertexStart, std::size_t vertexCount,
                                std::size_t instanceCount = 1, std::size_t baseInstance = 0) = 0;
    // `baseVertex` is added to every index.
    virtual void drawIndexedPrimitives(GPUPrimitiveType type, std::size_t indexCount, GPUIndexType indexType,
                                       const std::shared_ptr<GPUBuffer> &indexBuffer,
                                       std::size_t indexBufferOffset, std::size_t instanceCount = 1,
                                       std::ptrdiff_t baseVertex = 0, std::size_t baseInstance = 0) = 0;
    virtual void endEncoding() = 0;
};

} // namespace qz
