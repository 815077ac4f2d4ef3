#include "Platform/GPU/GPUDrawable.h"

#include "Platform/GPU/GL.h"
#include "Platform/GPU/GPUDevice.h"

#include <algorithm>
#include <cstring>

namespace qz {

GPUDrawable::GPUDrawable(std::shared_ptr<GPUDevice> device, int width, int height, int sampleCount,
                         GPUPixelFormat colorPixelFormat, unsigned targetFramebuffer)
    : device_(std::move(device)), width_(std::max(width, 1)), height_(std::max(height, 1)),
      sampleCount_(std::clamp(sampleCount, 1, std::max(device_->capabilities().maxSamples, 1))),
      colorPixelFormat_(colorPixelFormat), targetFramebuffer_(targetFramebuffer) {}

GPUDrawable::~GPUDrawable() {
    if (renderFramebuffer_ == 0)
        return;
    const GLuint framebuffers[] = {renderFramebuffer_, resolveFramebuffer_};
    const GLuint renderbuffers[] = {colorRenderbuffer_, depthRenderbuffer_, resolveRenderbuffer_};
    device_->performOnGLThread([framebuffers, renderbuffers] {
        glDeleteFramebuffers(2, framebuffers);
        glDeleteRenderbuffers(3, renderbuffers);
    });
}

void GPUDrawable::resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    needsRebuild_ = true;
    presented_ = false;
}

void GPUDrawable::release() {
    const GLuint framebuffers[] = {renderFramebuffer_, resolveFramebuffer_};
    const GLuint renderbuffers[] = {colorRenderbuffer_, depthRenderbuffer_, resolveRenderbuffer_};
    glDeleteFramebuffers(2, framebuffers);
    glDeleteRenderbuffers(3, renderbuffers);
    renderFramebuffer_ = colorRenderbuffer_ = depthRenderbuffer_ = resolveFramebuffer_ =
        resolveRenderbuffer_ = 0;
}

unsigned GPUDrawable::renderFramebuffer() {
    if (!needsRebuild_)
        return renderFramebuffer_;
    needsRebuild_ = false;
    release();

    glGenRenderbuffers(1, &colorRenderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount_, GL_RGBA8, width_, height_);
    glGenRenderbuffers(1, &depthRenderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRenderbuffer_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount_, GL_DEPTH_COMPONENT32F, width_, height_);
    glGenFramebuffers(1, &renderFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, renderFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer_);
    device_->setObjectLabel(GL_FRAMEBUFFER, renderFramebuffer_, "Drawable");

    if (targetFramebuffer_ == OWN_TARGET) {
        glGenRenderbuffers(1, &resolveRenderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveRenderbuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
        glGenFramebuffers(1, &resolveFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  resolveRenderbuffer_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, renderFramebuffer_);
    QZ_GL_CHECK("make drawable");
    return renderFramebuffer_;
}

void GPUDrawable::present() {
    if (renderFramebuffer_ == 0)
        return;
    const GLuint target = targetFramebuffer_ == OWN_TARGET ? resolveFramebuffer_ : targetFramebuffer_;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, renderFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Only colour is kept; tell tilers they need not store the depth samples.
    const GLenum discard[] = {GL_DEPTH_ATTACHMENT};
    glBindFramebuffer(GL_FRAMEBUFFER, renderFramebuffer_);
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, discard);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    presented_ = true;
    QZ_GL_CHECK("present drawable");
}

std::optional<Image> GPUDrawable::readPixels() {
    if (!presented_)
        return std::nullopt;
    const GLuint source = targetFramebuffer_ == OWN_TARGET ? resolveFramebuffer_ : targetFramebuffer_;
    Image image;
    image.width = width_;
    image.height = height_;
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
