/*
 * Provides an off-screen framebuffer to draw into and resolves its colour into a target
 * framebuffer, either one supplied by the caller or one it owns. resize() only records the new
 * size; renderFramebuffer() rebuilds the GL objects when next asked. present() then copies the
 * colour across, and readPixels() returns the presented picture. The calls therefore go in that
 * order, and a changed size invalidates the last presented picture.
 */
#include "Platform/GPU/GPUDrawable.h"

#include "Platform/GPU/GL.h"
#include "Platform/GPU/GPUDevice.h"

#include <algorithm>
#include <cstring>

namespace qz {

// Sizes are raised to at least 1, and the sample count is held to what the device supports: a
// request for 8 on a device with a maximum of 4 gives 4.
GPUDrawable::GPUDrawable(std::shared_ptr<GPUDevice> device, int width, int height, int sampleCount,
                         GPUPixelFormat colorPixelFormat, unsigned targetFramebuffer)
    : device_(std::move(device)), width_(std::max(width, 1)), height_(std::max(height, 1)),
      sampleCount_(std::clamp(sampleCount, 1, std::max(device_->capabilities().maxSamples, 1))),
      colorPixelFormat_(colorPixelFormat), targetFramebuffer_(targetFramebuffer) {}

void GPUDrawable::resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    needsRebuild_ = true;
    // The old picture no longer matches the size, so readPixels() returns nothing until the next
    // present().
    presented_ = false;
}

unsigned GPUDrawable::renderFramebuffer() {
    device_->assertGLThread();
    // The cached path returns the name without binding it.
    if (!needsRebuild_)
        return renderFramebuffer_.name();
    needsRebuild_ = false;
    resolveFramebuffer_.reset();
    resolveRenderbuffer_.reset();

    auto renderbuffer = [this](GLenum format, int samples) {
        GLHandle handle = GLHandle::generate(device_, GLObjectType::renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, handle.name());
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width_, height_);
        return handle;
    };
    colorRenderbuffer_ = renderbuffer(GL_RGBA8, sampleCount_);
    // Uses the same sample count as the colour buffer, because GL treats a framebuffer with mixed
    // counts as incomplete.
    depthRenderbuffer_ = renderbuffer(GL_DEPTH_COMPONENT32F, sampleCount_);
    renderFramebuffer_ = GLHandle::generate(device_, GLObjectType::framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, renderFramebuffer_.name());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              colorRenderbuffer_.name());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              depthRenderbuffer_.name());
    device_->setObjectLabel(GL_FRAMEBUFFER, renderFramebuffer_.name(), "Drawable");

    if (targetFramebuffer_ == OWN_TARGET) {
        // Zero samples gives plain single-sample storage, which can receive the resolve and be
        // read back.
        resolveRenderbuffer_ = renderbuffer(GL_RGBA8, 0);
        resolveFramebuffer_ = GLHandle::generate(device_, GLObjectType::framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_.name());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  resolveRenderbuffer_.name());
    }
    // The steps for an owned target leave the resolve framebuffer bound, so the one to draw into
    // is bound again.
    glBindFramebuffer(GL_FRAMEBUFFER, renderFramebuffer_.name());
    QZ_GL_CHECK("make drawable");
    return renderFramebuffer_.name();
}

unsigned GPUDrawable::resolveTarget() const {
    return targetFramebuffer_ == OWN_TARGET ? resolveFramebuffer_.name() : targetFramebuffer_;
}

void GPUDrawable::present() {
    device_->assertGLThread();
    if (!renderFramebuffer_)
        return;
    const GLuint target = resolveTarget();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, renderFramebuffer_.name());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    // Copying from a multisampled framebuffer averages its samples; GL ES requires identical
    // source and destination rectangles for that, so no scaling is possible here.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Only colour is kept; tell tilers they need not store the depth samples.
    const GLenum discard[] = {GL_DEPTH_ATTACHMENT};
    glBindFramebuffer(GL_FRAMEBUFFER, renderFramebuffer_.name());
    // Must follow the copy and acts on the framebuffer just bound. After it the depth contents are
    // undefined, so the next pass cannot load them.
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, discard);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    presented_ = true;
    QZ_GL_CHECK("present drawable");
}

std::optional<Image> GPUDrawable::readPixels() {
    device_->assertGLThread();
    if (!presented_)
        return std::nullopt;
    // Reads the resolved target, since glReadPixels fails on a multisampled framebuffer.
    const GLuint source = resolveTarget();
    Image image;
    image.width = width_;
    image.height = height_;
    // Widened before multiplying, because a large width times height times 4 could overflow an
    // int.
    image.pixels.resize(static_cast<std::size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    QZ_GL_CHECK("read drawable");
    // The view is opaque: what blending leaves in the alpha channel is not part of the picture.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4)
        image.pixels[i] = 255;
    // GL's rows run from the bottom up.
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> row(rowBytes);
    // Swaps each row with its mirror and stops halfway. With height 5, rows 0 and 4 and rows 1 and
    // 3 trade places while row 2 stays; going further would swap them back.
    for (int y = 0; y < height_ / 2; ++y) {
        std::uint8_t *top = image.pixels.data() + y * rowBytes;
        std::uint8_t *bottom = image.pixels.data() + (height_ - 1 - y) * rowBytes;
        std::memcpy(row.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row.data(), rowBytes);
    }
    return image;
}

} // namespace qz
