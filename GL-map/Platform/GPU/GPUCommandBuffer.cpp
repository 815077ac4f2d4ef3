/*
 * Carries one batch of GL work from encoding to its completion handlers. commit() presents the
 * queued drawables, places a fence behind all commands issued so far and hands the buffer to its
 * queue. The queue later polls or waits on that fence through checkCompletion() and then calls
 * complete(). Status only moves forward, which makes a second commit() or complete() do nothing.
 */
#include "Platform/GPU/GPUCommandBuffer.h"

#include "Platform/GPU/GL.h"
#include "Platform/GPU/GLRenderCommandEncoder.h"
#include "Platform/GPU/GPUCommandQueue.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPUDrawable.h"
#include "Platform/GPU/GPUTexture.h"

namespace qz {

GPUCommandBuffer::GPUCommandBuffer(std::shared_ptr<GPUCommandQueue> queue) : queue_(std::move(queue)) {}

void GPUCommandBuffer::addCompletedHandler(CompletedHandler handler) {
    completedHandlers_.push_back(std::move(handler));
}

std::unique_ptr<GPURenderCommandEncoder>
GPUCommandBuffer::renderCommandEncoder(const GPURenderPassDescriptor &descriptor) {
    if (!descriptor.drawable || !queue_->device()->isGLThread())
        return nullptr;
    return std::make_unique<GLRenderCommandEncoder>(queue_, descriptor);
}

void GPUCommandBuffer::generateMipmaps(const std::shared_ptr<GPUTexture> &texture) {
    if (texture)
        texture->generateMipmaps();
}

void GPUCommandBuffer::presentDrawable(std::shared_ptr<GPUDrawable> drawable) {
    drawablesToPresent_.push_back(std::move(drawable));
}

void GPUCommandBuffer::commit() {
    if (status_ != Status::notEnqueued)
        return;
    status_ = Status::committed;
    if (!queue_->device()->isGLThread()) {
        // Work encoded off the GL thread was deferred to the objects it touched: nothing to wait for.
        complete();
        return;
    }
    // Presenting comes before the fence, so a signalled fence also covers the copies to the target
    // framebuffers.
    for (const auto &drawable : drawablesToPresent_)
        drawable->present();
    drawablesToPresent_.clear();
    fence_ = GLHandle(queue_->device(), GLObjectType::sync,
                      reinterpret_cast<std::uintptr_t>(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)));
    // Pushes the fence to the GPU; otherwise it could sit in the driver's command queue while
    // later polls find it unsignalled.
    glFlush();
    queue_->didCommit(shared_from_this());
}

bool GPUCommandBuffer::checkCompletion(bool wait) {
    if (status_ == Status::completed)
        return true;
    return fence_ && isFenceSignalled(*queue_->device(), fence_, wait);
}

void GPUCommandBuffer::complete() {
    if (status_ == Status::completed)
        return;
    status_ = Status::completed;
    // The status is already completed and the handlers are moved to a local, so a handler that
    // calls back into this object cannot run them twice or disturb the loop.
    auto handlers = std::move(completedHandlers_);
    completedHandlers_.clear();
    for (auto &handler : handlers)
        handler(*this);
}

void GPUCommandBuffer::waitUntilCompleted() {
    // A buffer that was never committed has no place in the queue, so there is nothing to wait
    // for.
    if (status_ != Status::committed)
        return;
    // Buffers finish in order: everything before this one completes first.
    while (status_ != Status::completed && queue_->commandBuffersInFlight() > 0)
        queue_->processCompletedCommandBuffers(true);
}

} // namespace qz
