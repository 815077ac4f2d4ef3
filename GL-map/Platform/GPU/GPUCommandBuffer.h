#pragma once

#include "Platform/GPU/GLHandle.h"
#include "Platform/GPU/GPURenderPassDescriptor.h"

#include <functional>
#include <memory>
#include <vector>

namespace qz {

class GPUCommandQueue;
class GPUDrawable;
class GPURenderCommandEncoder;
class GPUTexture;

// Encoders write straight into the GL command stream; committing fences the buffer, and its
// completion handlers run once, when the queue sees the fence signalled.
class GPUCommandBuffer : public std::enable_shared_from_this<GPUCommandBuffer> {
public:
    enum class Status { notEnqueued, committed, completed };
    using CompletedHandler = std::function<void(GPUCommandBuffer &)>;

    explicit GPUCommandBuffer(std::shared_ptr<GPUCommandQueue> queue);
    GPUCommandBuffer(const GPUCommandBuffer &) = delete;
    GPUCommandBuffer &operator=(const GPUCommandBuffer &) = delete;

    void addCompletedHandler(CompletedHandler handler);
    // GL thread. None when the pass has no drawable.
    std::unique_ptr<GPURenderCommandEncoder> renderCommandEncoder(const GPURenderPassDescriptor &descriptor);
    // Mipmap generation; on another thread than the GL thread it happens before the texture's next use.
    void generateMipmaps(const std::shared_ptr<GPUTexture> &texture);
    void presentDrawable(std::shared_ptr<GPUDrawable> drawable);
    void commit();
    // Blocks until the GPU finished this buffer (GL thread), then runs its handlers.
    void waitUntilCompleted();
    Status status() const { return status_; }

    // GL thread, for the queue: true once the GPU is done with it; waits for that when `wait`.
    bool checkCompletion(bool wait);
    void complete();

private:
    std::shared_ptr<GPUCommandQueue> queue_;
    std::vector<CompletedHandler> completedHandlers_;
    std::vector<std::shared_ptr<GPUDrawable>> drawablesToPresent_;
    Status status_ = Status::notEnqueued;
    GLHandle fence_;
};

} // namespace qz
