#pragma once

#include "Platform/GPU/GLHandle.h"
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
    GPURenderPipelineState(const GPURenderPipelineState &) = delete;
    GPURenderPipelineState &operator=(const GPURenderPipelineState &) = delete;

    // GL thread. None, with the GL info log in `error`, when compiling or linking fails.
    static std::shared_ptr<GPURenderPipelineState> make(const std::shared_ptr<GPUDevice> &device,
                                                        const GPURenderPipelineDescriptor &descriptor,
                                                        std::string &error);

    const std::string &label() const { return label_; }
    bool blendingEnabled() const { return blendingEnabled_; }
    const std::optional<GPUVertexDescriptor> &vertexDescriptor() const { return vertexDescriptor_; }
    unsigned glProgram() const { return program_.name(); }
    // Holds the attribute formats of the vertex descriptor (or nothing, for pulled vertices).
    unsigned glVertexArray() const { return vertexArray_.name(); }
    // GL thread: the vertex stage alone, writing its clip positions to transform feedback buffer 0
    // (for wireframe drawing, which culls on the CPU); made on first use, 0 if it does not link.
    unsigned glPositionCaptureProgram();

    // The first vertex and first instance the vertex stage adds to gl_VertexID and gl_InstanceID.
    // GL thread; sets them on `program` (this pipeline's or its capture program) when they change; true when
    // that took a GL call.
    bool setDrawBase(unsigned program, int baseVertex, int baseInstance);

private:
    GPURenderPipelineState() = default;

    struct DrawBase {
        int location = -1;
        int baseVertex = 0;
        int baseInstance = 0;
    };

    std::weak_ptr<GPUDevice> device_;
    std::string label_;
    bool blendingEnabled_ = false;
    std::optional<GPUVertexDescriptor> vertexDescriptor_;
    std::shared_ptr<GPUFunction> vertexFunction_;
    GLHandle program_;
    GLHandle vertexArray_;
    GLHandle captureProgram_;
    bool captureProgramFailed_ = false;
    DrawBase drawBase_;
    DrawBase captureDrawBase_;
};

} // namespace qz
