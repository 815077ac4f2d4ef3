#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace qz {

class GPUCommandBuffer;
class GPUDevice;

// Hands out command buffers and tracks those in flight. Also keeps the scratch GL buffers the
// encoders stream small data through.
class GPUCommandQueue : public std::enable_shared_from_this<GPUCommandQueue> {
public:
    explicit GPUCommandQueue(std::shared_ptr<GPUDevice> device);
    ~GPUCommandQueue();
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

    // GL thread, for encoders: copies `length` bytes into the streaming buffer and returns the
    // GL buffer and offset (aligned to `alignment`) where they now are.
    std::pair<unsigned, std::size_t> stream(const void *bytes, std::size_t length, std::size_t alignment);

    // GL thread, for wireframe drawing: a buffer of line indices (32-bit) equivalent to the
    // given triangles, cached by source. Returns the GL buffer and the number of indices.
    using WireframeKey = std::tuple<const void *, std::uint64_t, std::size_t, std::size_t, int, int>;
    std::pair<unsigned, std::size_t> wireframeIndices(const WireframeKey &key,
                                                      const std::vector<std::uint32_t> &triangleIndices,
                                                      bool isStrip);

private:
    std::shared_ptr<GPUDevice> device_;
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<GPUCommandBuffer>> inFlight_;
    unsigned streamBuffer_ = 0;
    std::size_t streamCapacity_ = 0;
    std::size_t streamOffset_ = 0;
    struct WireframeEntry {
        unsigned buffer = 0;
        std::size_t count = 0;
        std::uint64_t lastUse = 0;
    };
    std::map<WireframeKey, WireframeEntry> wireframeCache_;
    std::uint64_t wireframeClock_ = 0;
};

} // namespace qz
