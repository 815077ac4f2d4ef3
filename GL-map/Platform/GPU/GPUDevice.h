#pragma once

#include "Platform/GPU/GPUTypes.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qz {

class GPUBuffer;
class GPUCommandQueue;
class GPUDepthStencilState;
class GPULibrary;
class GPURenderPipelineState;
struct GPURenderPipelineDescriptor;
class GPUSamplerState;
class GPUTexture;

struct GPUCapabilities {
    int uniformBufferOffsetAlignment = 256;
    int storageBufferOffsetAlignment = 256;
    int maxUniformBlockSize = 16384;
    int maxVertexStorageBlocks = 0;
    int maxSamples = 1;
    bool hasDebugLabels = false;
    // Clip control lets depth run from 1 at the near plane to 0 at the far plane, where float
    // depth keeps its precision across the globe's range of distances.
    bool hasReversedDepth = false;
};

// Makes GPU objects. Any thread may call it, as on other GPU APIs; the GL work of objects made or
// changed on another thread is deferred to the thread that owns the context (the GL thread).
class GPUDevice : public std::enable_shared_from_this<GPUDevice> {
public:
    // Call with an OpenGL ES 3.1 context current; that thread becomes the GL thread. None otherwise.
    static std::shared_ptr<GPUDevice> createWithCurrentContext();
    ~GPUDevice();

    bool isGLThread() const { return std::this_thread::get_id() == glThread_; }
    const GPUCapabilities &capabilities() const { return capabilities_; }
    // Every path that calls GL checks its thread here; a debug build stops on a stray call.
    void assertGLThread() const {
#ifndef NDEBUG
        if (!isGLThread())
            failOffGLThread();
#endif
    }

    std::shared_ptr<GPUBuffer> newBuffer(std::size_t length, const std::string &label = {});
    std::shared_ptr<GPUBuffer> newBuffer(const void *bytes, std::size_t length,
                                         const std::string &label = {});
    std::shared_ptr<GPUTexture> newTexture(const GPUTextureDescriptor &descriptor);
    std::shared_ptr<GPUSamplerState> newSamplerState(const GPUSamplerDescriptor &descriptor);
    std::shared_ptr<GPUDepthStencilState> newDepthStencilState(const GPUDepthStencilDescriptor &descriptor);
    // The engine's shaders, embedded at build time (a folder in QZ_SHADER_PATH overrides them).
    std::shared_ptr<GPULibrary> newDefaultLibrary(std::string &error);
    // GL thread. None, with the compiler's or linker's message in `error`, when it fails.
    std::shared_ptr<GPURenderPipelineState>
    newRenderPipelineState(const GPURenderPipelineDescriptor &descriptor, std::string &error);
    std::shared_ptr<GPUCommandQueue> newCommandQueue();

    // Runs `work` now on the GL thread, or queues it for the GL thread's next performDeferredWork().
    void performOnGLThread(std::function<void()> work);
    // GL thread: runs what other threads queued (deletions of GL objects, mostly).
    void performDeferredWork();

    // Names a GL object in debuggers when the driver supports labels.
    void setObjectLabel(unsigned identifier, unsigned name, const std::string &label) const;

private:
    GPUDevice() = default;
    [[noreturn]] static void failOffGLThread();

    std::thread::id glThread_;
    GPUCapabilities capabilities_;
    std::mutex deferredMutex_;
    std::vector<std::function<void()>> deferredWork_;
};

} // namespace qz
