#pragma once

#include "Platform/GPU/GLStateCache.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/GPU/GPURenderPassDescriptor.h"
#include "Platform/GPU/GPUStreamRing.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qz {

class GPUCommandQueue;

// The render encoder over OpenGL ES: draws as it is told, on the GL thread, and sends the driver
// only the state that changes.
// Vertex-stage buffer index i binds to storage and uniform binding point i, fragment-stage
// index i to uniform binding point 8 + i; fragment texture i to texture unit i.
class GLRenderCommandEncoder : public GPURenderCommandEncoder {
public:
    static constexpr std::size_t BUFFER_SLOTS = 8;
    static constexpr std::size_t FRAGMENT_BINDING_BASE = 8;
    // The most setVertexBytes takes at once, as on other GPU APIs.
    static constexpr std::size_t MAX_INLINE_BYTES = 4096;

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
                        std::size_t instanceCount, std::size_t baseInstance) override;
    void drawIndexedPrimitives(GPUPrimitiveType type, std::size_t indexCount, GPUIndexType indexType,
                               const std::shared_ptr<GPUBuffer> &indexBuffer, std::size_t indexBufferOffset,
                               std::size_t instanceCount, std::ptrdiff_t baseVertex,
                               std::size_t baseInstance) override;
    void endEncoding() override;

private:
    struct BufferSlot {
        std::shared_ptr<GPUBuffer> buffer;
        std::size_t offset = 0;
        // Inline bytes (setVertexBytes) when non-zero: kept here so they can be streamed again
        // after the ring has reused their segment.
        std::size_t inlineLength = 0;
        GPUStreamRing::Allocation streamed;
        std::array<std::uint8_t, MAX_INLINE_BYTES> bytes;
    };
    struct DrawBase {
        std::ptrdiff_t baseVertex = 0;
        std::size_t baseInstance = 0;
    };

    void bindSlot(BufferSlot &slot, std::size_t binding, bool vertexStage, const DrawBase &base);
    bool prepareDraw(const DrawBase &base);
    void setDrawBase(unsigned program, const DrawBase &base);
    bool drawsLines(GPUPrimitiveType type) const;
    // Triangles as lines, without those the cull mode removes: their winding comes from the clip
    // positions that the vertex stage gives for them.
    void drawWireframe(GPUPrimitiveType type, std::vector<std::uint32_t> vertices, std::size_t instanceCount,
                       const DrawBase &base);
    std::vector<float> captureClipPositions(std::size_t vertexCount, std::size_t instanceCount,
                                            const DrawBase &base);

    std::shared_ptr<GPUCommandQueue> queue_;
    GLStateCache state_;
    std::size_t bindingAlignment_;
    std::shared_ptr<GPURenderPipelineState> pipeline_;
    std::array<BufferSlot, BUFFER_SLOTS> vertexSlots_;
    std::array<BufferSlot, BUFFER_SLOTS> fragmentSlots_;
    GPUTriangleFillMode fillMode_ = GPUTriangleFillMode::fill;
    GPUCullMode cullMode_ = GPUCullMode::none;
    GPUWinding winding_ = GPUWinding::counterClockwise;
    bool reversedDepth_ = false;
    bool ended_ = false;
};

} // namespace qz
