/*
 * Creates a view's drawable on first request and keeps it for later frames. The setters store
 * their value first, then pass it to an existing drawable or discard that drawable, so settings
 * made before the first currentDrawable() call take effect when it is built.
 */
#include "Platform/GPU/GPUView.h"

#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPUDrawable.h"

#include <algorithm>

namespace qz {

GPUView::GPUView(std::shared_ptr<GPUDevice> device, int width, int height, unsigned targetFramebuffer)
    : device_(std::move(device)), width_(std::max(width, 1)), height_(std::max(height, 1)),
      targetFramebuffer_(targetFramebuffer) {}

void GPUView::setSampleCount(int count) {
    if (count == sampleCount_)
        return;
    // The drawable takes its sample count at construction, so it is dropped and the next
    // currentDrawable() builds another. Code still holding the old shared pointer keeps the old
    // drawable alive.
    sampleCount_ = count;
    drawable_.reset();
}

// Sizes below 1 become 1, as in the constructor, so a minimised window still has a valid drawable
// size.
void GPUView::setDrawableSize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    if (drawable_)
        drawable_->resize(width_, height_);
}

void GPUView::setTargetFramebuffer(unsigned framebuffer) {
    targetFramebuffer_ = framebuffer;
    if (drawable_)
        drawable_->setTargetFramebuffer(framebuffer);
}

std::shared_ptr<GPUDrawable> GPUView::currentDrawable() {
    if (!device_)
        return nullptr;
    if (!drawable_)
        drawable_ = std::make_shared<GPUDrawable>(device_, width_, height_, sampleCount_, colorPixelFormat_,
                                                  targetFramebuffer_);
    return drawable_;
}

std::optional<GPURenderPassDescriptor> GPUView::currentRenderPassDescriptor() {
    auto drawable = currentDrawable();
    if (!drawable)
        return std::nullopt;
    return GPURenderPassDescriptor{drawable, clearColor_, 1.0};
}

} // namespace qz
