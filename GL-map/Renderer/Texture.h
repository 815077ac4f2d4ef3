#pragma once

#include "Math/Vector2.h"
#include "Platform/GPU/GPUTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qz {

class GPUTexture;
struct Image;
class MapRenderer;

enum class TextureType { uncompressed, PVRv2 };

// The pixel format a texture came in. PVRTC levels are decoded to RGBA on the CPU, since the
// GPU interface has no compressed formats; the GPU texture is then RGBA.
enum class TexturePixelFormat { rgba8Unorm, pvrtcRGB2bpp, pvrtcRGBA2bpp, pvrtcRGB4bpp, pvrtcRGBA4bpp };

// An image on the GPU: PNG, JPEG, GIF or TIFF data decoded to premultiplied RGBA, or a PVRTC
// PVR version 2 file with its mipmap chain; or six images as a cube.
class Texture {
public:
    // None when the data cannot be decoded or the GPU texture cannot be made. Any thread.
    static std::shared_ptr<Texture> make(MapRenderer *renderer, std::span<const std::uint8_t> data,
                                         bool generateMipMaps, bool flipImage);
    // From pixels decoded earlier (e.g. on a network queue); `flipped` records whether they were
    // decoded upside down. None when the GPU texture cannot be made.
    static std::shared_ptr<Texture> make(MapRenderer *renderer, const Image &image, bool generateMipMaps,
                                         bool flipped);
    // Six files (paths or file:// URLs) in the order +X, -X, +Y, -Y, +Z, -Z; none for another
    // count or an undecodable image. An unreadable file stops with "Failed to load skybox assets".
    static std::shared_ptr<Texture> makeCube(MapRenderer *renderer,
                                             const std::vector<std::string> &cubemapURLs);

    MapRenderer *renderer() const { return renderer_; }
    TexturePixelFormat pixelFormat() const { return pixelFormat_; }
    int mipMapCount() const { return mipMapCount_; }
    int bytesPerRow() const { return bytesPerRow_; }
    const Vector2 &size() const { return size_; }
    // Map tiles sharing the texture.
    int refCount() const { return refCount_.load(); }
    void setRefCount(int count) { refCount_.store(count); }
    const std::shared_ptr<GPUTexture> &texture() const { return texture_; }
    // Drops the GPU texture once no tile shares it any more.
    void releaseGPUTexture() { texture_.reset(); }
    // Gives up the holder's share: one less in refCount, the GPU texture dropped with the last
    // share, and `texture` emptied. Nothing for an empty pointer.
    static void releaseShare(std::shared_ptr<Texture> &texture);
    bool flipImage() const { return flipImage_; }

    // Reads a file named by a path or a file:// URL; false when it cannot be read.
    static bool readFile(const std::string &url, std::vector<std::uint8_t> &bytes);

private:
    Texture(MapRenderer *renderer, bool flipImage) : renderer_(renderer), flipImage_(flipImage) {}
    bool loadImage(std::span<const std::uint8_t> data, bool generateMipMaps);
    void upload(const Image &image, bool generateMipMaps);
    bool loadPVR(std::span<const std::uint8_t> data);

    MapRenderer *renderer_;
    TexturePixelFormat pixelFormat_ = TexturePixelFormat::rgba8Unorm;
    int mipMapCount_ = 0;
    int bytesPerRow_ = 0;
    Vector2 size_;
    std::atomic<int> refCount_{1};
    std::shared_ptr<GPUTexture> texture_;
    bool flipImage_;
};

} // namespace qz
