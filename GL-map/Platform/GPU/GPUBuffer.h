#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qz {

class GPUDevice;

// GPU memory with a CPU-writable copy. Writes through contents() made before a frame is encoded
// are seen by that frame: the buffer is uploaded when it is next bound after a write.
class GPUBuffer {
public:
    GPUBuffer(std::weak_ptr<GPUDevice> device, std::size_t length, const void *bytes, std::string label);
    ~GPUBuffer();
    GPUBuffer(const GPUBuffer &) = delete;
    GPUBuffer &operator=(const GPUBuffer &) = delete;

    std::size_t length() const { return storage_.size(); }
    // Taking the writable pointer marks the buffer modified; take it again for later writes.
    void *contents();
    const void *contents() const { return storage_.data(); }
    const std::uint8_t *bytes() const { return storage_.data(); }
    // Increases with every writable access; lets derived data (wireframe indices) be cached.
    std::uint64_t version() const { return version_.load(std::memory_order_acquire); }

    const std::string &label() const { return label_; }
    void setLabel(std::string label);

    // GL thread: the buffer object, created and brought up to date first.
    unsigned glBuffer();

private:
    std::weak_ptr<GPUDevice> device_;
    std::vector<std::uint8_t> storage_;
    std::string label_;
    std::atomic<std::uint64_t> version_{1};
    std::uint64_t uploadedVersion_ = 0;
    unsigned glName_ = 0;
    bool labelApplied_ = false;
};

} // namespace qz
