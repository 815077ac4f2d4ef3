#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qz {

class GPUBuffer;
class GPUCommandBuffer;
class GPUDevice;

// Per-frame data the GPU reads while the CPU writes the next frame's: a few copies of one buffer
// used in turn. A copy is written again only after the command buffer that read it completed;
// when every copy is still in flight another one is made, so the CPU never waits for the GPU.
class GPURotatingBuffer {
public:
    static constexpr std::size_t INITIAL_COPIES = 3;

    GPURotatingBuffer(std::shared_ptr<GPUDevice> device, std::size_t length, std::string label);

    // The copy to fill for the next frame: through contents(), or through writableBytes() and
    // didModifyRange() so that only the bytes written are uploaded.
    const std::shared_ptr<GPUBuffer> &nextBuffer();
    const std::shared_ptr<GPUBuffer> &currentBuffer() const { return copies_[current_]->buffer; }
    // The current copy stays untouched until `commandBuffer`, which reads it, has completed.
    void useIn(GPUCommandBuffer &commandBuffer);
    std::size_t copyCount() const { return copies_.size(); }

private:
    struct Copy {
        std::shared_ptr<GPUBuffer> buffer;
        int commandBuffersInFlight = 0;
    };

    std::shared_ptr<GPUDevice> device_;
    std::size_t length_;
    std::string label_;
    std::vector<std::shared_ptr<Copy>> copies_;
    std::size_t current_ = 0;
};

} // namespace qz
