/*
 * Hands out buffer copies in turn and counts the command buffers reading each. For a frame, call
 * nextBuffer, fill the result, then call useIn before the next nextBuffer, since useIn marks
 * whichever copy is current.
 */
#include "Platform/GPU/GPURotatingBuffer.h"

#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUCommandBuffer.h"
#include "Platform/GPU/GPUDevice.h"

namespace qz {

GPURotatingBuffer::GPURotatingBuffer(std::shared_ptr<GPUDevice> device, std::size_t length, std::string label)
    : device_(std::move(device)), length_(length), label_(std::move(label)) {
    for (std::size_t i = 0; i < INITIAL_COPIES; ++i)
        copies_.push_back(std::make_shared<Copy>(Copy{device_->newBuffer(length_, label_), 0}));
}

const std::shared_ptr<GPUBuffer> &GPURotatingBuffer::nextBuffer() {
    // Starts after the current copy and tries it last: with 3 copies and current 1, the order is
    // 2, 0, 1.
    for (std::size_t step = 1; step <= copies_.size(); ++step) {
        const std::size_t candidate = (current_ + step) % copies_.size();
        if (copies_[candidate]->commandBuffersInFlight == 0) {
            current_ = candidate;
            return copies_[current_]->buffer;
        }
    }
    // Inserted right after the current copy, so the older ones keep their turn.
    copies_.insert(copies_.begin() + static_cast<std::ptrdiff_t>(current_ + 1),
                   std::make_shared<Copy>(Copy{device_->newBuffer(length_, label_), 0}));
    return copies_[++current_]->buffer;
}

void GPURotatingBuffer::useIn(GPUCommandBuffer &commandBuffer) {
    // The handler shares ownership, so the count stays valid even if this object is gone.
    std::shared_ptr<Copy> copy = copies_[current_];
    ++copy->commandBuffersInFlight;
    // Completion handlers run on the GL thread, where the copies are also handed out.
    commandBuffer.addCompletedHandler([copy](GPUCommandBuffer &) { --copy->commandBuffersInFlight; });
}

} // namespace qz
