#pragma once

#include "Platform/GPU/GLHandle.h"
#include "Platform/GPU/GPUTypes.h"
#include "Platform/Image/Image.h"

#include <memory>
#include <optional>

namespace qz {

class GPUDevice;

// Where a frame is drawn: a multisampled colour and depth target, resolved when presented into
// a host's framebuffer, or into a texture of its own that can be read back (headless use).
class GPUDrawable {
public:
    static constexpr unsigned OWN_TARGET = ~0u;

    GPUDrawable(std::shared_ptr<GPUDevice> device, int width, int height, int sampleCount = 2,
                GPUPixelFormat colorPixelFormat = GPUPixelFormat::rgba8Unorm,
                unsigned targetFramebuffer = OWN_TARGET);
    GPUDrawable(const GPUDrawable &) = delete;
    GPUDrawable &operator=(const GPUDrawable &) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int sampleCount() const { return sampleCount_; }
    GPUPixelFormat colorPixelFormat() const { return colorPixelFormat_; }
    // Sizes below one pixel become one pixel.
    void resize(int width, int height);
    // The host's framebuffer may change between frames (e.g. after a resize).
    void setTargetFramebuffer(unsigned framebuffer) { targetFramebuffer_ = framebuffer; }

    // GL thread: the framebuffer to draw into, (re)created as needed.
    unsigned renderFramebuffer();
    // GL thread: resolves the samples into the target.
    void present();
    // GL thread: the presented frame as RGBA rows from the top; none without a frame.
    std::optional<Image> readPixels();

private:
    unsigned resolveTarget() const;

    std::shared_ptr<GPUDevice> device_;
    int width_;
    int height_;
    int sampleCount_;
    GPUPixelFormat colorPixelFormat_;
    unsigned targetFramebuffer_;
    bool needsRebuild_ = true;
    bool presented_ = false;
    GLHandle renderFramebuffer_;
    GLHandle colorRenderbuffer_;
    GLHandle depthRenderbuffer_;
    GLHandle resolveFramebuffer_;
    GLHandle resolveRenderbuffer_;
};

} // namespace qz
