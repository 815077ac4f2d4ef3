/*
 * Stands in for a real encoder and needs no GL context. The setters keep the latest pipeline,
 * depth state, cull mode and fill mode, and each draw call stores a copy of them with its own
 * arguments, so a test can check afterwards under which state something was drawn. A separate text
 * log keeps the relative order of winding, cull and draw calls. Buffer, texture and sampler
 * bindings are accepted and dropped.
 */
#pragma once

#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDepthStencilState.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/GPU/GPURenderPipelineState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qz {

// An encoder that writes down what it is told, for tests of what meshes and the renderer encode.
class RecordingRenderCommandEncoder : public GPURenderCommandEncoder {
public:
    // One draw call together with the state in force when it was made; later setter calls do not
    // change it.
    struct Draw {
        std::string pipeline;
        GPUPrimitiveType type;
        std::size_t count;
        bool indexed;
        GPUTriangleFillMode fillMode;
        GPUCullMode cullMode;
        std::shared_ptr<GPUDepthStencilState> depthState;
        std::size_t instanceCount = 1;
        std::size_t baseInstance = 0;
    };

    std::vector<Draw> draws;
    // The bytes of each setVertexBytes call, in order.
    std::vector<std::vector<std::uint8_t>> vertexBytes;
    // Holds "winding", "cull" and "draw <pipeline label>" entries in call order. Fill mode, depth
    // state and pipeline changes leave no entry of their own and show up in the draws instead.
    std::vector<std::string> log;
    std::shared_ptr<GPURenderPipelineState> pipeline;
    std::shared_ptr<GPUDepthStencilState> depthState;
    GPUCullMode cullMode = GPUCullMode::none;
    GPUTriangleFillMode fillMode = GPUTriangleFillMode::fill;
    bool ended = false;

    void setFrontFacingWinding(GPUWinding) override { log.push_back("winding"); }
    void setCullMode(GPUCullMode mode) override {
        cullMode = mode;
        log.push_back("cull");
    }
    void setTriangleFillMode(GPUTriangleFillMode mode) override { fillMode = mode; }
    void setDepthStencilState(const std::shared_ptr<GPUDepthStencilState> &state) override {
        depthState = state;
    }
    void setRenderPipelineState(const std::shared_ptr<GPURenderPipelineState> &state) override {
        pipeline = state;
    }
    void setVertexBuffer(const std::shared_ptr<GPUBuffer> &, std::size_t, std::size_t) override {}
    void setVertexBufferOffset(std::size_t, std::size_t) override {}
    // Copies the bytes, since the caller's memory may be gone or reused by the time a test looks.
    // The slot index is not kept, so tests have to tell the entries apart by order or content.
    void setVertexBytes(const void *bytes, std::size_t length, std::size_t) override {
        const auto *begin = static_cast<const std::uint8_t *>(bytes);
        vertexBytes.emplace_back(begin, begin + length);
    }
    void setFragmentBuffer(const std::shared_ptr<GPUBuffer> &, std::size_t, std::size_t) override {}
    void setFragmentTexture(const std::shared_ptr<GPUTexture> &, std::size_t) override {}
    void setFragmentSamplerState(const std::shared_ptr<GPUSamplerState> &, std::size_t) override {}
    void drawPrimitives(GPUPrimitiveType type, std::size_t, std::size_t count, std::size_t instanceCount,
                        std::size_t baseInstance) override {
        record(type, count, false, instanceCount, baseInstance);
    }
    // Index type, index buffer, its offset and the base vertex are not recorded, so a test cannot
    // check them through this class.
    void drawIndexedPrimitives(GPUPrimitiveType type, std::size_t count, GPUIndexType,
                               const std::shared_ptr<GPUBuffer> &, std::size_t, std::size_t instanceCount,
                               std::ptrdiff_t, std::size_t baseInstance) override {
        record(type, count, true, instanceCount, baseInstance);
    }
    void endEncoding() override { ended = true; }

private:
    // Both draw calls end here. A draw without a pipeline is allowed and gets an empty label, so
    // its log entry is "draw " with nothing after it.
    void record(GPUPrimitiveType type, std::size_t count, bool indexed, std::size_t instanceCount,
                std::size_t baseInstance) {
        draws.push_back({pipeline ? pipeline->label() : "", type, count, indexed, fillMode, cullMode,
                         depthState, instanceCount, baseInstance});
        // Reads the label back from the entry just added, so it must follow the push_back.
        log.push_back("draw " + draws.back().pipeline);
    }
};

} // namespace qz
