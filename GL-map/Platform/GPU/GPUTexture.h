#pragma once

#include "Platform/GPU/GLHandle.h"
#include "Platform/GPU/GPUTypes.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qz {

class GPUDevice;

// A 2D or cube texture. Uploads from other threads are kept and applied on the GL thread
// before the texture's first use there.
class GPUTexture {
public:
    GPUTexture(std::weak_ptr<GPUDevice> device, const GPUTextureDescriptor &descriptor);
    GPUTexture(const GPUTexture &) = delete;
    GPUTexture &operator=(const GPUTexture &) = delete;

    const GPUTextureDescriptor &descriptor() const { return descriptor_; }
    int width() const { return descriptor_.width; }
    int height() const { return descriptor_.height; }
    GPUPixelFormat pixelFormat() const { return descriptor_.pixelFormat; }
    GPUTextureType textureType() const { return descriptor_.textureType; }
    int mipmapLevelCount() const { return descriptor_.mipmapLevelCount; }

    void replaceRegion(const GPURegion &region, int mipmapLevel, const void *bytes, std::size_t bytesPerRow);
    // Cube faces: slice 0-5 in the order +X, -X, +Y, -Y, +Z, -Z.
    void replaceRegion(const GPURegion &region, int mipmapLevel, int slice, const void *bytes,
                       std::size_t bytesPerRow, std::size_t bytesPerImage);
    // Fills every level below 0 from level 0.
    void generateMipmaps();

    // GL thread. Reads a region of a 2D level (or a cube face) as rows of `bytesPerRow`; false on failure.
    bool getBytes(void *bytes, std::size_t bytesPerRow, const GPURegion &region, int mipmapLevel,
                  int slice = 0);

    // GL thread: the texture object, created and given its pending uploads first.
    unsigned glTexture();

private:
    struct Upload {
        GPURegion region;
        int level = 0;
        int slice = 0;
        std::size_t bytesPerRow = 0;
        std::vector<std::uint8_t> bytes;
    };

    void createGLTexture(const std::shared_ptr<GPUDevice> &device);
    void upload(const GPURegion &region, int level, int slice, const void *bytes, std::size_t bytesPerRow);
    bool isGLThread() const;

    std::weak_ptr<GPUDevice> device_;
    GPUTextureDescriptor descriptor_;
    std::mutex mutex_;
    std::vector<Upload> pendingUploads_;
    bool pendingMipmaps_ = false;
    GLHandle glName_;
};

} // namespace qz
