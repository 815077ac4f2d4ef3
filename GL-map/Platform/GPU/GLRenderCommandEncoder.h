#pragma once

#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/GPU/GPURenderPassDescriptor.h"

#include <array>
#include <memory>

namespace qz {

class GPUCommandQueue;

// The render encoder over OpenGL ES: draws as it is told, on the GL thread.
// Vertex-stage buffer index i binds to storage and uniform binding point i, fragment-stage
// index i to uniform binding point 8 + i; fragment texture i to texture unit i.
class GLRenderCommandEncoder : public GPURenderCommandEncoder {
public:
    static constexpr std::size_t BUFFER_SLOTS = 8;
    static constexpr std::size_t FRAGMENT_BINDING_BASE = 8;

    GLRenderCommandEncoder(std::shared_ptr<GPUCommandQueue> queue, const GPURenderPassDescriptor &descriptor);
    ~GLRenderCommandEncoder() override;

    void setFrontFacingWinding(GPUWinding winding) override;
    void setCullMode(GPUCullMode mode) override;
    void setTriangleFillMode(GPUTriangleFillMode mode) override;
    void setDepthStencilState(const std::shared_ptr<GPUDepthStencilState> &state) override;
    void setRenderPipelineState(const std::shared_ptr<GPURenderPipelineState> &state) override;
    void setVertexBuffer(const std::shared_ptr<GPUBuffer> &buffer, std::size_t offset,
                         std::size_t index) override;
    void setVertexBufferOffset(std::size_t offset, std::size_t index) override;
    void setVertexBytes(const void *bytes, std::size_t length, std::size_t index) override;
    void setFragmentBuffer(const std::shared_ptr<GPUBuffer> &buffer, std::size_t offset,
                           std::size_t index) override;
    void setFragmentTexture(const std::shared_ptr<GPUTexture> &texture, std::size_t index) override;
    void setFragmentSamplerState(const std::shared_ptr<GPUSamplerState> &sampler, std::size_t index) override;
    void drawPrimitives(GPUPrimitiveType type, std::size_t vertexStart, std::size_t vertexCount,
                        std::size_t instanceCount) override;
    void drawIndexedPrimitives(GPUPrimitiveType type, std::size_t indexCount, GPUIndexType indexType,
                               const std::shared_ptr<GPUBuffer> &indexBuffer, std::size_t indexBufferOffset,
                               std::size_t instanceCount) override;
    void endEncoding() override;

private:
    struct BufferSlot {
        std::shared_ptr<GPUBuffer> buffer;
        std::size_t offset = 0;
        bool isInline = false;
        unsigned inlineBuffer = 0;
        std::size_t inlineOffset = 0;
        std::size_t inlineLength = 0;
        bool dirty = false;
    };

    void bindSlot(BufferSlot &slot, std::size_t binding, bool vertexStage);
    bool prepareDraw();
    bool drawsLines(GPUPrimitiveType type) const;

    std::shared_ptr<GPUCommandQueue> queue_;
    std::shared_ptr<GPURenderPipelineState> pipeline_;
    std::array<BufferSlot, BUFFER_SLOTS> vertexSlots_;
    std::array<BufferSlot, BUFFER_SLOTS> fragmentSlots_;
    GPUTriangleFillMode fillMode_ = GPUTriangleFillMode::fill;
    bool reversedDepth_ = false;
    bool ended_ = false;
};

} // namespace qz
