#pragma once

#include "Platform/GPU/GPURenderPassDescriptor.h"
#include "Platform/GPU/GPUTypes.h"

#include <array>
#include <memory>
#include <optional>

namespace qz {

class GPUDevice;
class GPUDrawable;

// The drawing surface a map draws into: its device, formats, sample count and the drawable of
// the current frame. A headless host keeps an offscreen drawable; a window host points the
// drawable at its own framebuffer before each draw.
class GPUView {
public:
    GPUView(std::shared_ptr<GPUDevice> device, int width, int height,
            unsigned targetFramebuffer = ~0u /* a drawable of its own */);

    const std::shared_ptr<GPUDevice> &device() const { return device_; }

    int sampleCount() const { return sampleCount_; }
    void setSampleCount(int count);
    GPUPixelFormat colorPixelFormat() const { return colorPixelFormat_; }
    void setColorPixelFormat(GPUPixelFormat format) { colorPixelFormat_ = format; }
    GPUPixelFormat depthStencilPixelFormat() const { return depthStencilPixelFormat_; }
    void setDepthStencilPixelFormat(GPUPixelFormat format) { depthStencilPixelFormat_ = format; }
    bool framebufferOnly() const { return framebufferOnly_; }
    void setFramebufferOnly(bool framebufferOnly) { framebufferOnly_ = framebufferOnly; }
    const std::array<double, 4> &clearColor() const { return clearColor_; }
    void setClearColor(const std::array<double, 4> &color) { clearColor_ = color; }

    // Drawable size in pixels.
    void setDrawableSize(int width, int height);
    void setTargetFramebuffer(unsigned framebuffer);

    // None when the view cannot draw now (no device).
    std::shared_ptr<GPUDrawable> currentDrawable();
    std::optional<GPURenderPassDescriptor> currentRenderPassDescriptor();

private:
    std::shared_ptr<GPUDevice> device_;
    std::shared_ptr<GPUDrawable> drawable_;
    int width_;
    int height_;
    unsigned targetFramebuffer_;
    int sampleCount_ = 1;
    GPUPixelFormat colorPixelFormat_ = GPUPixelFormat::bgra8Unorm;
    GPUPixelFormat depthStencilPixelFormat_ = GPUPixelFormat::depth32Float;
    bool framebufferOnly_ = true;
    std::array<double, 4> clearColor_{0, 0, 0, 1};
};

} // namespace qz
