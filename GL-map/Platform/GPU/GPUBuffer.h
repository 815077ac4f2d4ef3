#pragma once

#include "Platform/GPU/GLHandle.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qz {

class GPUDevice;

// GPU memory with a CPU-writable copy. Writes made before a frame is encoded are seen by that
// frame: the modified bytes are uploaded when the buffer is next bound after a write.
class GPUBuffer {
public:
    GPUBuffer(std::weak_ptr<GPUDevice> device, std::size_t length, const void *bytes, std::string label);
    GPUBuffer(const GPUBuffer &) = delete;
    GPUBuffer &operator=(const GPUBuffer &) = delete;

    std::size_t length() const { return storage_.size(); }
    // Taking the writable pointer marks the whole buffer modified; take it again for later writes.
    void *contents();
    const void *contents() const { return storage_.data(); }
    const std::uint8_t *bytes() const { return storage_.data(); }
    // Writable without marking anything: follow the writes with didModifyRange, so that only those
    // bytes are uploaded.
    std::uint8_t *writableBytes() { return storage_.data(); }
    void didModifyRange(std::size_t offset, std::size_t length);
    // Increases with every modification; lets derived data be cached.
    std::uint64_t version() const { return version_.load(std::memory_order_acquire); }
    // Unique for the process's life, unlike the buffer's address.
    std::uint64_t identifier() const { return identifier_; }

    const std::string &label() const { return label_; }
    void setLabel(std::string label);

    // GL thread: the buffer object, created and brought up to date first.
    unsigned glBuffer();

private:
    std::weak_ptr<GPUDevice> device_;
    std::vector<std::uint8_t> storage_;
    std::string label_;
    std::uint64_t identifier_;
    std::atomic<std::uint64_t> version_{1};
    std::uint64_t uploadedVersion_ = 0;
    std::mutex dirtyMutex_;
    std::size_t dirtyBegin_ = 0;
    std::size_t dirtyEnd_ = 0;
    GLHandle glName_;
    bool labelApplied_ = false;
};

} // namespace qz
