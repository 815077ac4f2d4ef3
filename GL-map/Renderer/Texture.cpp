/*
 * Turns encoded bytes, decoded pixels or six cube faces into a GPU texture and records its size
 * and source format. The factories construct the object privately, then fill it through one of two
 * routes: ordinary images are decoded and uploaded with optional generated mipmaps, while PVR data
 * brings its own levels. Failure to decode yields a null pointer, not a half-filled texture.
 * Afterwards holders share the object through refCount_, which is separate from the shared_ptr
 * count and decides when the GPU texture goes.
 */
#include "Renderer/Texture.h"

#include "MapRenderer.h"
#include "Platform/GPU/GPUCommandBuffer.h"
#include "Platform/GPU/GPUCommandQueue.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPUTexture.h"
#include "Platform/Image/ImageDecoder.h"
#include "Platform/Image/PVRTCDecoder.h"
#include "Platform/Image/PVRTexture.h"
#include "Support/Log.h"

#include <algorithm>
#include <fstream>

namespace qz {

namespace {

constexpr int CUBE_FACES = 6;

// Any depth other than 2 bits per pixel is reported as 4.
TexturePixelFormat pvrtcFormat(const PVRTexture &pvr) {
    if (pvr.bitsPerPixel == 2)
        return pvr.hasAlpha ? TexturePixelFormat::pvrtcRGBA2bpp : TexturePixelFormat::pvrtcRGB2bpp;
    return pvr.hasAlpha ? TexturePixelFormat::pvrtcRGBA4bpp : TexturePixelFormat::pvrtcRGB4bpp;
}

} // namespace

bool Texture::readFile(const std::string &url, std::vector<std::uint8_t> &bytes) {
    constexpr std::string_view fileScheme = "file://";
    const std::string path = url.rfind(fileScheme, 0) == 0 ? url.substr(fileScheme.size()) : url;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

std::shared_ptr<Texture> Texture::make(MapRenderer *renderer, std::span<const std::uint8_t> data,
                                       bool generateMipMaps, bool flipImage) {
    if (!renderer || data.empty())
        return nullptr;
    auto texture = std::shared_ptr<Texture>(new Texture(renderer, flipImage));
    // The data itself decides the route, not a file name. The PVR route takes neither flag: its
    // levels come from the file and are not flipped, though flipImage() still returns what the
    // caller passed.
    const bool loaded =
        ImageDecoder::isImageData(data) ? texture->loadImage(data, generateMipMaps) : texture->loadPVR(data);
    return loaded ? texture : nullptr;
}

std::shared_ptr<Texture> Texture::make(MapRenderer *renderer, const Image &image, bool generateMipMaps,
                                       bool flipped) {
    if (!renderer || image.pixels.empty())
        return nullptr;
    auto texture = std::shared_ptr<Texture>(new Texture(renderer, flipped));
    texture->upload(image, generateMipMaps);
    return texture->texture_ ? texture : nullptr;
}

bool Texture::loadImage(std::span<const std::uint8_t> data, bool generateMipMaps) {
    auto image = ImageDecoder::decode(data, flipImage_);
    if (!image)
        return false;
    upload(*image, generateMipMaps);
    return true;
}

void Texture::upload(const Image &image, bool generateMipMaps) {
    size_ = Vector2(image.width, image.height);
    pixelFormat_ = TexturePixelFormat::rgba8Unorm;
    mipMapCount_ = 1;
    // Four bytes for each RGBA pixel with no row padding: a 256-pixel row is 1024 bytes.
    bytesPerRow_ = image.width * 4;

    GPUTextureDescriptor descriptor;
    descriptor.pixelFormat = GPUPixelFormat::rgba8Unorm;
    descriptor.width = image.width;
    descriptor.height = image.height;
    descriptor.mipmapLevelCount =
        generateMipMaps ? GPUTextureDescriptor::fullMipmapLevelCount(image.width, image.height) : 1;
    texture_ = renderer_->device()->newTexture(descriptor);
    texture_->replaceRegion(GPURegion::make2D(0, 0, image.width, image.height), 0, image.pixels.data(),
                            static_cast<std::size_t>(bytesPerRow_));
    // Level 0 must be filled first, since the smaller levels are computed from it. Waiting blocks
    // the calling thread, but the whole chain is ready when the texture is handed out.
    if (generateMipMaps) {
        auto commandBuffer = renderer_->commandQueue()->commandBuffer();
        commandBuffer->generateMipmaps(texture_);
        commandBuffer->commit();
        commandBuffer->waitUntilCompleted();
    }
}

bool Texture::loadPVR(std::span<const std::uint8_t> data) {
    auto pvr = PVRTexture::parse(data);
    if (!pvr)
        return false;
    auto levels = PVRTCDecoder::decodeLevels(*pvr, data);
    if (!levels || levels->empty())
        return false;
    size_ = Vector2(pvr->width, pvr->height);
    // Describes the file, not the GPU texture, which is RGBA below. Code that needs the GPU layout
    // must not rely on pixelFormat() or on the zero bytesPerRow().
    pixelFormat_ = pvrtcFormat(*pvr);
    bytesPerRow_ = 0;
    mipMapCount_ = static_cast<int>(levels->size());

    GPUTextureDescriptor descriptor;
    descriptor.pixelFormat = GPUPixelFormat::rgba8Unorm;
    descriptor.width = pvr->width;
    descriptor.height = pvr->height;
    descriptor.mipmapLevelCount = mipMapCount_;
    texture_ = renderer_->device()->newTexture(descriptor);
    // Each level is copied with its own row length: level 0 of a 256-pixel texture uses 1024 bytes
    // a row, level 1 uses 512.
    for (int level = 0; level < mipMapCount_; ++level) {
        const Image &image = (*levels)[level];
        texture_->replaceRegion(GPURegion::make2D(0, 0, image.width, image.height), level,
                                image.pixels.data(), static_cast<std::size_t>(image.width) * 4);
    }
    return true;
}

std::shared_ptr<Texture> Texture::makeCube(MapRenderer *renderer,
                                           const std::vector<std::string> &cubemapURLs) {
    if (!renderer || cubemapURLs.size() != CUBE_FACES)
        return nullptr;
    auto texture = std::shared_ptr<Texture>(new Texture(renderer, false));
    std::vector<std::uint8_t> bytes;
    // The position in the list is the slice index on the GPU, so the order of the files decides
    // which side each image lands on. `bytes` is reused because readFile replaces its contents.
    for (int face = 0; face < CUBE_FACES; ++face) {
        if (!readFile(cubemapURLs[face], bytes))
            qzFatalError("Failed to load skybox assets");
        auto image = ImageDecoder::decode(bytes, false);
        if (!image)
            return nullptr;
        // The first image fixes the edge length for all six faces. Its width serves as the height
        // too, as cube faces are square.
        if (face == 0) {
            GPUTextureDescriptor descriptor;
            descriptor.textureType = GPUTextureType::typeCube;
            descriptor.width = image->width;
            descriptor.height = image->width;
            descriptor.label = "Skybox";
            texture->texture_ = renderer->device()->newTexture(descriptor);
            texture->size_ = Vector2(image->width, image->width);
            texture->mipMapCount_ = 1;
            texture->bytesPerRow_ = image->width * 4;
        }
        // The stride comes from the image, not from the clamped width. A 600-pixel image in a
        // 512-pixel cube copies 512 pixels a row but must advance 2400 bytes to reach the next.
        const std::size_t rowBytes = static_cast<std::size_t>(image->width) * 4;
        // Faces must match the first one; a smaller face fills its corner only rather than overrun.
        const int width = std::min(image->width, texture->texture_->width());
        const int height = std::min(image->height, texture->texture_->height());
        texture->texture_->replaceRegion(GPURegion::make2D(0, 0, width, height), 0, face,
                                         image->pixels.data(), rowBytes, rowBytes * image->width);
    }
    return texture;
}

void Texture::releaseShare(std::shared_ptr<Texture> &texture) {
    if (!texture)
        return;
    // fetch_sub returns the count before the decrement, so 1 marks the last share. With two
    // holders the first call sees 2 and leaves the GPU texture; the second sees 1 and drops it. As
    // the step is atomic, two threads cannot both take themselves for the last. Emptying the
    // pointer afterwards keeps a holder from giving up its share twice.
    if (texture->refCount_.fetch_sub(1) == 1)
        texture->releaseGPUTexture();
    texture.reset();
}

} // namespace qz
