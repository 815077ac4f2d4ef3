/*
 * Creates command buffers, retires them in commit order and caches GL buffers that encoders reuse
 * between passes. Asking for a command buffer on the GL thread is also the housekeeping point:
 * deferred work runs, finished buffers are retired and surplus aligned copies are dropped. The
 * mutex guards just the list of buffers in flight; the caches and statistics are used without it.
 */
#include "Platform/GPU/GPUCommandQueue.h"

#include "Platform/GPU/GL.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUCommandBuffer.h"
#include "Platform/GPU/GPUDevice.h"

#include <algorithm>

namespace qz {

namespace {
// Aligned copies kept for buffers bound at unaligned offsets; the stalest goes first.
constexpr std::size_t ALIGNED_COPY_LIMIT = 64;
} // namespace

GPUCommandQueue::GPUCommandQueue(std::shared_ptr<GPUDevice> device)
    : device_(std::move(device)), streamRing_(device_) {}

std::shared_ptr<GPUCommandBuffer> GPUCommandQueue::commandBuffer() {
    if (device_->isGLThread()) {
        device_->performDeferredWork();
        processCompletedCommandBuffers(false);
        // Between passes, where no encoder has a copy bound.
        while (alignedCopies_.size() > ALIGNED_COPY_LIMIT)
            alignedCopies_.erase(std::min_element(
                alignedCopies_.begin(), alignedCopies_.end(),
                [](const auto &a, const auto &b) { return a.second.lastUse < b.second.lastUse; }));
    }
    return std::make_shared<GPUCommandBuffer>(shared_from_this());
}

void GPUCommandQueue::didCommit(std::shared_ptr<GPUCommandBuffer> commandBuffer) {
    std::lock_guard<std::mutex> lock(mutex_);
    inFlight_.push_back(std::move(commandBuffer));
}

std::size_t GPUCommandQueue::commandBuffersInFlight() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inFlight_.size();
}

// Walks from the oldest buffer and stops at the first unfinished one. If A and B are done and C is
// not, the handlers of A and B run and C stays at the front.
void GPUCommandQueue::processCompletedCommandBuffers(bool waitForOldest) {
    device_->assertGLThread();
    bool wait = waitForOldest;
    for (;;) {
        std::shared_ptr<GPUCommandBuffer> oldest;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (inFlight_.empty())
                return;
            oldest = inFlight_.front();
        }
        if (!oldest->checkCompletion(wait))
            return;
        // Only the first buffer may block; those behind it are merely polled.
        wait = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The lock was released during the check, so the front is compared again before it is
            // removed.
            if (!inFlight_.empty() && inFlight_.front() == oldest)
                inFlight_.pop_front();
        }
        // Handlers run outside the lock: they may commit more work.
        oldest->complete();
    }
}

unsigned GPUCommandQueue::alignedCopy(GPUBuffer &buffer, std::size_t offset) {
    // Uploads pending CPU writes first, so the GPU copy below reads current bytes.
    const unsigned source = buffer.glBuffer();
    // The offset must not exceed the buffer's length, or this unsigned subtraction wraps. A
    // 1000-byte buffer bound at offset 100 gives a 900-byte copy.
    const std::size_t length = buffer.length() - offset;
    // Keyed by identifier, not address, so a new buffer at a reused address cannot match an old
    // copy. A buffer's length never changes, so the store made for a key keeps fitting.
    AlignedCopy &copy = alignedCopies_[{buffer.identifier(), offset}];
    copy.lastUse = ++alignedCopyClock_;
    if (copy.buffer && copy.version == buffer.version())
        return copy.buffer.name();
    if (!copy.buffer) {
        copy.buffer = GLHandle::generate(device_, GLObjectType::buffer);
        glBindBuffer(GL_COPY_WRITE_BUFFER, copy.buffer.name());
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(length), nullptr, GL_DYNAMIC_DRAW);
    }
    copy.version = buffer.version();
    glBindBuffer(GL_COPY_READ_BUFFER, source);
    glBindBuffer(GL_COPY_WRITE_BUFFER, copy.buffer.name());
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), 0,
                        static_cast<GLsizeiptr>(length));
    statistics_.copiedBytes += length;
    QZ_GL_CHECK("aligned copy");
    return copy.buffer.name();
}

unsigned GPUCommandQueue::scratchBuffer(Scratch use, std::size_t length) {
    ScratchBuffer &scratch = scratchBuffers_[use];
    if (!scratch.buffer)
        scratch.buffer = GLHandle::generate(device_, GLObjectType::buffer);
    if (scratch.capacity < length) {
        // At least doubles, so slowly growing requests reallocate rarely: from 1000 bytes, a
        // request for 1200 gives 2000 and one for 5000 gives 5000. The GL name stays the same, but
        // the old contents are lost.
        scratch.capacity = std::max(length, 2 * scratch.capacity);
        glBindBuffer(GL_COPY_WRITE_BUFFER, scratch.buffer.name());
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(scratch.capacity), nullptr,
                     GL_STREAM_DRAW);
    }
    return scratch.buffer.name();
}

} // namespace qz
