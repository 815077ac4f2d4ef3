/*
 * Keeps a 2D or cube texture in OpenGL while letting other threads supply its pixels. On the GL
 * thread, replaceRegion and generateMipmaps act at once; elsewhere they copy the pixels or set a
 * flag under mutex_. Both ways meet in glTexture, which creates the texture object on first use,
 * applies the queued uploads in order and then builds mipmaps if asked, so the other GL-thread
 * paths call it before they touch the texture. The device is held weakly: once it is gone,
 * glTexture gives 0 and getBytes fails.
 */
#include "Platform/GPU/GPUTexture.h"

#include "Platform/GPU/GL.h"
#include "Platform/GPU/GPUDevice.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qz {

namespace {

struct GLFormat {
    GLenum internalFormat;
    GLenum format;
    std::size_t bytesPerPixel;
};

GLFormat glFormat(GPUPixelFormat format) {
    switch (format) {
    case GPUPixelFormat::r8Unorm:
        return {GL_R8, GL_RED, 1};
    case GPUPixelFormat::rg8Unorm:
        return {GL_RG8, GL_RG, 2};
    case GPUPixelFormat::depth32Float:
        return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, 4};
    case GPUPixelFormat::rgba8Unorm:
    case GPUPixelFormat::bgra8Unorm:
        break;
    }
    // BGRA is stored as RGBA with red and blue swizzled on sampling.
    return {GL_RGBA8, GL_RGBA, 4};
}

GLenum glTarget(const GPUTextureDescriptor &descriptor) {
    return descriptor.textureType == GPUTextureType::typeCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

// GL numbers the six face targets consecutively, so the slice is an offset from +X: slice 3 gives
// the -Y face. The clamp keeps an out-of-range slice on a real face (7 becomes 5, which is -Z). A
// 2D texture ignores the slice.
GLenum glImageTarget(const GPUTextureDescriptor &descriptor, int slice) {
    if (descriptor.textureType == GPUTextureType::typeCube)
        return GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(std::clamp(slice, 0, 5));
    return GL_TEXTURE_2D;
}

} // namespace

std::size_t bytesPerPixel(GPUPixelFormat format) {
    return glFormat(format).bytesPerPixel;
}

// Halves the longer side, rounding down, until it reaches 1. For 256 x 64 that is 256, 128, 64,
// 32, 16, 8, 4, 2, 1: 9 levels. Sizes of 1 or less give 1.
int GPUTextureDescriptor::fullMipmapLevelCount(int width, int height) {
    int levels = 1;
    for (int size = std::max(width, height); size > 1; size /= 2)
        ++levels;
    return levels;
}

GPUTexture::GPUTexture(std::weak_ptr<GPUDevice> device, const GPUTextureDescriptor &descriptor)
    : device_(std::move(device)), descriptor_(descriptor) {
    // The size is fixed before the level count because the count's upper limit depends on it.
    // glTexStorage2D rejects zero sizes and more levels than the size allows, so a 4 x 4 texture
    // asked for 10 levels gets 3.
    descriptor_.width = std::max(descriptor_.width, 1);
    descriptor_.height = std::max(descriptor_.height, 1);
    descriptor_.mipmapLevelCount =
        std::clamp(descriptor_.mipmapLevelCount, 1,
                   GPUTextureDescriptor::fullMipmapLevelCount(descriptor_.width, descriptor_.height));
}

// False also when the device is gone, so callers then queue their work and make no GL call.
bool GPUTexture::isGLThread() const {
    auto device = device_.lock();
    return device && device->isGLThread();
}

void GPUTexture::replaceRegion(const GPURegion &region, int mipmapLevel, const void *bytes,
                               std::size_t bytesPerRow) {
    replaceRegion(region, mipmapLevel, 0, bytes, bytesPerRow, 0);
}

void GPUTexture::replaceRegion(const GPURegion &region, int mipmapLevel, int slice, const void *bytes,
                               std::size_t bytesPerRow, std::size_t) {
    if (!bytes || region.size.width <= 0 || region.size.height <= 0)
        return;
    const std::size_t pixelBytes = glFormat(descriptor_.pixelFormat).bytesPerPixel;
    // A stride of 0 means tightly packed rows.
    const std::size_t rowBytes = bytesPerRow ? bytesPerRow : region.size.width * pixelBytes;
    if (isGLThread()) {
        // Called for its effect: it creates the texture and applies older queued uploads, so this
        // newer one lands on top of them.
        glTexture();
        upload(region, mipmapLevel, slice, bytes, rowBytes);
        return;
    }
    Upload pending{region, mipmapLevel, slice, rowBytes, {}};
    const auto *first = static_cast<const std::uint8_t *>(bytes);
    // The caller's buffer may be gone by the time the queue is applied, so the bytes are copied.
    // The last row is read without its padding, since the buffer may end there: 3 x 2 RGBA pixels
    // with a stride of 16 take 16 + 12 = 28 bytes.
    pending.bytes.assign(first, first + rowBytes * (region.size.height - 1) + region.size.width * pixelBytes);
    std::lock_guard<std::mutex> lock(mutex_);
    pendingUploads_.push_back(std::move(pending));
}

void GPUTexture::generateMipmaps() {
    if (descriptor_.mipmapLevelCount <= 1)
        return;
    if (isGLThread()) {
        const GLenum target = glTarget(descriptor_);
        // glTexture() runs before the bind, so queued uploads to level 0 are in place when the
        // smaller levels are computed.
        glBindTexture(target, glTexture());
        glGenerateMipmap(target);
        QZ_GL_CHECK("generate mipmaps");
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A flag is enough: several requests before the next glTexture() call lead to one generation.
    pendingMipmaps_ = true;
}

void GPUTexture::createGLTexture(const std::shared_ptr<GPUDevice> &device) {
    const GLenum target = glTarget(descriptor_);
    const GLFormat format = glFormat(descriptor_.pixelFormat);
    glName_ = GLHandle::generate(device, GLObjectType::texture);
    glBindTexture(target, glName_.name());
    // Allocates every level at once, and all six faces for a cube. The storage is immutable, so
    // size, format and level count stay fixed and later uploads only replace contents.
    glTexStorage2D(target, descriptor_.mipmapLevelCount, format.internalFormat, descriptor_.width,
                   descriptor_.height);
    // A texture is complete with just the levels it has, whatever the sampler's mip filter.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, descriptor_.mipmapLevelCount - 1);
    if (descriptor_.pixelFormat == GPUPixelFormat::bgra8Unorm) {
        glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
        glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, GL_RED);
    }
    QZ_GL_CHECK("create texture");
    device->setObjectLabel(GL_TEXTURE, glName_.name(), descriptor_.label);
}

void GPUTexture::upload(const GPURegion &region, int level, int slice, const void *bytes,
                        std::size_t bytesPerRow) {
    // Levels without storage are dropped silently. The check sits here so that it covers both
    // immediate and queued uploads.
    if (level < 0 || level >= descriptor_.mipmapLevelCount)
        return;
    const GLFormat format = glFormat(descriptor_.pixelFormat);
    glBindTexture(glTarget(descriptor_), glName_.name());
    // GL assumes rows start on 4-byte boundaries by default. A 3-pixel r8Unorm row is 3 bytes, so
    // without this each following row would be read one byte too late.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL wants the stride in pixels, so bytesPerRow should be a multiple of the pixel size: 1024
    // bytes of RGBA make a row length of 256.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytesPerRow / format.bytesPerPixel));
    glTexSubImage2D(glImageTarget(descriptor_, slice), level, region.origin.x, region.origin.y,
                    region.size.width, region.size.height, format.format, GL_UNSIGNED_BYTE, bytes);
    // The row length is context state; left set, it would skew the next upload that expects tight
    // rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    QZ_GL_CHECK("upload texture");
}

unsigned GPUTexture::glTexture() {
    auto device = device_.lock();
    if (!device)
        return 0;
    device->assertGLThread();
    if (!glName_)
        createGLTexture(device);
    std::vector<Upload> uploads;
    bool mipmaps = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the whole queue by swap keeps the lock short: other threads can go on queueing
        // while the GL calls run.
        uploads.swap(pendingUploads_);
        mipmaps = std::exchange(pendingMipmaps_, false);
    }
    for (const Upload &pending : uploads)
        upload(pending.region, pending.level, pending.slice, pending.bytes.data(), pending.bytesPerRow);
    // Generated after the uploads, so the smaller levels come from the newest level 0.
    if (mipmaps) {
        glBindTexture(glTarget(descriptor_), glName_.name());
        glGenerateMipmap(glTarget(descriptor_));
    }
    return glName_.name();
}

bool GPUTexture::getBytes(void *bytes, std::size_t bytesPerRow, const GPURegion &region, int mipmapLevel,
                          int slice) {
    auto device = device_.lock();
    // Depth textures are refused because the read below attaches the texture as a colour buffer.
    if (!bytes || !device || descriptor_.pixelFormat == GPUPixelFormat::depth32Float)
        return false;
    // Applies pending uploads first, so the read sees them.
    const GLuint texture = glTexture();
    const GLHandle framebuffer = GLHandle::generate(device, GLObjectType::framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer.name());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, glImageTarget(descriptor_, slice),
                           texture, mipmapLevel);
    const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // Normalised colour attachments always read back as RGBA bytes.
        const std::size_t width = static_cast<std::size_t>(region.size.width);
        std::vector<std::uint8_t> rgba(width * region.size.height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(region.origin.x, region.origin.y, region.size.width, region.size.height, GL_RGBA,
                     GL_UNSIGNED_BYTE, rgba.data());
        // For the colour formats, bytes per pixel equals the number of 8-bit channels, so copying
        // that many leading bytes of each RGBA pixel restores the stored layout: 1 for r8Unorm, 2
        // for rg8Unorm.
        const std::size_t channels = glFormat(descriptor_.pixelFormat).bytesPerPixel;
        auto *out = static_cast<std::uint8_t *>(bytes);
        for (int y = 0; y < region.size.height; ++y)
            for (std::size_t x = 0; x < width; ++x) {
                // The temporary rows are tight while the output rows follow bytesPerRow. With
                // width 4, pixel x = 1, y = 2 starts at byte (2 * 4 + 1) * 4 = 36.
                const std::uint8_t *pixel = &rgba[(y * width + x) * 4];
                std::uint8_t *target = out + y * bytesPerRow + x * channels;
                // Stored bytes come back as uploaded (BGRA stays BGRA: the swizzle applies to sampling only).
                std::memcpy(target, pixel, channels);
            }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    QZ_GL_CHECK("read texture");
    return complete;
}

} // namespace qz
