#pragma once

#include "Platform/GPU/GLHandle.h"
#include "Platform/GPU/GPUStreamRing.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace qz {

class GPUBuffer;
class GPUCommandBuffer;
class GPUDevice;

// What the encoders of a queue sent to GL, summed over its life: tests compare these before and
// after encoding to see redundant work disappear.
struct GPUEncoderStatistics {
    // Calls that change bindings or fixed-function state (programs, buffers, textures, samplers,
    // depth, culling, winding, blending, draw bases).
    std::uint64_t stateCalls = 0;
    std::uint64_t drawCalls = 0;
    // Bytes copied for bindings: streamed inline bytes and copies made for unaligned offsets.
    std::uint64_t copiedBytes = 0;
};

// Hands out command buffers and tracks those in flight. Also keeps what the encoders share
// between passes: the stream ring, aligned copies of buffers bound at unaligned offsets and the
// scratch buffers of wireframe drawing.
class GPUCommandQueue : public std::enable_shared_from_this<GPUCommandQueue> {
public:
    explicit GPUCommandQueue(std::shared_ptr<GPUDevice> device);
    GPUCommandQueue(const GPUCommandQueue &) = delete;
    GPUCommandQueue &operator=(const GPUCommandQueue &) = delete;

    const std::shared_ptr<GPUDevice> &device() const { return device_; }
    std::shared_ptr<GPUCommandBuffer> commandBuffer();

    // GL thread: runs the completion handlers of finished buffers, oldest first. With
    // `waitForOldest`, first waits until the oldest buffer in flight has finished.
    void processCompletedCommandBuffers(bool waitForOldest);
    std::size_t commandBuffersInFlight() const;

    // For command buffers.
    void didCommit(std::shared_ptr<GPUCommandBuffer> commandBuffer);

    // GL thread, for encoders.
    GPUStreamRing &streamRing() { return streamRing_; }
    GPUEncoderStatistics &statistics() { return statistics_; }
    // A GL buffer holding `buffer` from `offset` on at offset 0, copied on the GPU once per
    // version of the buffer and kept while it is used.
    unsigned alignedCopy(GPUBuffer &buffer, std::size_t offset);
    // Scratch buffers of at least `length` bytes (contents undefined), one per use.
    enum class Scratch { wireframeIndices, clipPositions };
    unsigned scratchBuffer(Scratch use, std::size_t length);

private:
    struct AlignedCopy {
        GLHandle buffer;
        std::uint64_t version = 0;
        std::uint64_t lastUse = 0;
    };
    struct ScratchBuffer {
        GLHandle buffer;
        std::size_t capacity = 0;
    };

    std::shared_ptr<GPUDevice> device_;
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<GPUCommandBuffer>> inFlight_;
    GPUStreamRing streamRing_;
    GPUEncoderStatistics statistics_;
    std::map<std::pair<std::uint64_t, std::size_t>, AlignedCopy> alignedCopies_;
    std::uint64_t alignedCopyClock_ = 0;
    std::map<Scratch, ScratchBuffer> scratchBuffers_;
};

} // namespace qz
