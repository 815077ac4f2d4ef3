#pragma once

#include "Platform/GPU/GPUTypes.h"

#include <memory>
#include <optional>
#include <string>

namespace qz {

class GPUDevice;
struct GPUFunction;

struct GPURenderPipelineDescriptor {
    std::string label;
    std::shared_ptr<GPUFunction> vertexFunction;
    std::shared_ptr<GPUFunction> fragmentFunction;
    GPUPixelFormat colorPixelFormat = GPUPixelFormat::bgra8Unorm;
    GPUPixelFormat depthPixelFormat = GPUPixelFormat::depth32Float;
    int sampleCount = 1;
    // Source-alpha over one-minus-source-alpha for colour and alpha; none is opaque.
    bool blendingEnabled = false;
    std::optional<GPUVertexDescriptor> vertexDescriptor;
};

// A linked program with its blending and vertex fetch.
class GPURenderPipelineState {
public:
    ~GPURenderPipelineState();
    GPURenderPipelineState(const GPURenderPipelineState &) = delete;
    GPURenderPipelineState &operator=(const GPURenderPipelineState &) = delete;

    // GL thread. None, with the GL info log in `error`, when compiling or linking fails.
    static std::shared_ptr<GPURenderPipelineState> make(const std::shared_ptr<GPUDevice> &device,
                                                        const GPURenderPipelineDescriptor &descriptor,
                                                        std::string &error);

    const std::string &label() const { return label_; }
    bool blendingEnabled() const { return blendingEnabled_; }
    const std::optional<GPUVertexDescriptor> &vertexDescriptor() const { return vertexDescriptor_; }
    unsigned glProgram() const { return program_; }
    // Holds the attribute formats of the vertex descriptor (or nothing, for pulled vertices).
    unsigned glVertexArray() const { return vertexArray_; }

private:
    GPURenderPipelineState() = default;

    std::weak_ptr<GPUDevice> device_;
    std::string label_;
    bool blendingEnabled_ = false;
    std::optional<GPUVertexDescriptor> vertexDescriptor_;
    unsigned program_ = 0;
    unsigned vertexArray_ = 0;
};

} // namespace qz
