/*
 * Feeds generated images through texture decoding, cube maps, the cache and the atlas, then reads
 * texels or lookups back. The source is a known gradient, encoded in memory or written to a
 * temporary file where a path or URL is needed. Failures come in two kinds that the tests keep
 * apart: bad image data gives a null result, while errors in the program's own assets or
 * configuration end the process. The mesh test at the end needs no map or renderer.
 */
#include "Renderer/Texture.h"
#include "PVRTCEncoder.h"
#include "Platform/GPU/GPUTexture.h"
#include "Platform/Image/ImageEncoder.h"
#include "Renderer/GPUMapFixture.h"
#include "Renderer/Mesh.h"
#include "Renderer/TextureAtlas.h"
#include "Renderer/TextureCache.h"

#include <filesystem>
#include <fstream>

namespace qz {
namespace {

// Red grows from 0 to 255 left to right and green from top to bottom, so a flip or a swapped
// channel shows. Both sizes must be at least 2, because the ramps divide by size minus one.
Image testImage(int width, int height) {
    Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t *p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
            p[2] = 128;
            p[3] = 255;
        }
    return image;
}

std::filesystem::path writeTemp(const std::string &name, const std::vector<std::uint8_t> &bytes) {
    const auto path = std::filesystem::temp_directory_path() / ("qz-texture-test-" + name);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return path;
}

using TextureTest = GPUMapFixture;

TEST_F(TextureTest, EveryFormatBecomesAnRGBATextureOnTheGPU) {
    const Image source = testImage(32, 16);
    struct Case {
        const char *name;
        std::vector<std::uint8_t> bytes;
        int mipMapCount;
        TexturePixelFormat format;
        double meanTolerance;
    };
    // The tolerance is the mean error per byte: zero for the lossless formats, more for JPEG, the
    // GIF palette and PVRTC. The PVR files carry their own mipmaps, 32, 16, 8, 4, 2 and 1 wide,
    // hence 6.
    const Case cases[] = {
        {"png", ImageEncoder::encodePNG(source), 1, TexturePixelFormat::rgba8Unorm, 0},
        {"jpeg", ImageEncoder::encodeJPEG(source, 95), 1, TexturePixelFormat::rgba8Unorm, 3},
        {"gif", ImageEncoder::encodeGIF(source), 1, TexturePixelFormat::rgba8Unorm, 16},
        {"tiff", ImageEncoder::encodeTIFF(source), 1, TexturePixelFormat::rgba8Unorm, 0},
        // PVRTC blends each block with its neighbours, wrapping at the edges: judged on average.
        {"pvr4", PVRTCEncoder::encodePVR(source, 4, true), 6, TexturePixelFormat::pvrtcRGB4bpp, 16},
        {"pvr2", PVRTCEncoder::encodePVR(source, 2, true), 6, TexturePixelFormat::pvrtcRGB2bpp, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto texture = Texture::make(&renderer(), c.bytes, false, false);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->size(), Vector2(32, 16));
        EXPECT_EQ(texture->mipMapCount(), c.mipMapCount);
        EXPECT_EQ(texture->pixelFormat(), c.format);
        // 32 pixels of 4 bytes make 128; a compressed format has no plain pixel rows and reports
        // 0.
        EXPECT_EQ(texture->bytesPerRow(), c.format == TexturePixelFormat::rgba8Unorm ? 128 : 0);
        std::vector<std::uint8_t> read(32 * 16 * 4);
        // Reads back as RGBA even for PVRTC, so one comparison with the source serves all formats.
        ASSERT_TRUE(texture->texture()->getBytes(read.data(), 32 * 4, GPURegion::make2D(0, 0, 32, 16), 0));
        double total = 0;
        for (std::size_t i = 0; i < read.size(); ++i)
            total += std::abs(int(read[i]) - int(source.pixels[i]));
        EXPECT_LE(total / read.size(), c.meanTolerance);
    }
}

TEST_F(TextureTest, FlippedDecodeAndGeneratedMipmaps) {
    const Image source = testImage(8, 8);
    auto texture = Texture::make(&renderer(), ImageEncoder::encodePNG(source), true, true);
    ASSERT_TRUE(texture);
    // Sides of 8, 4, 2 and 1 make four levels, so the single texel read below is level 3.
    EXPECT_EQ(texture->texture()->mipmapLevelCount(), 4);
    std::vector<std::uint8_t> row(8 * 4);
    ASSERT_TRUE(texture->texture()->getBytes(row.data(), 32, GPURegion::make2D(0, 0, 8, 1), 0));
    // Byte 1 is the first pixel's green, which is 255 only in the source's bottom row.
    EXPECT_EQ(row[1], 255) << "row 0 holds the image's bottom row";
    std::uint8_t smallest[4];
    ASSERT_TRUE(texture->texture()->getBytes(smallest, 4, GPURegion::make2D(0, 0, 1, 1), 3));
    // The eight reds 0, 36, 72, 109, 145, 182, 218 and 255 average about 127; the margin allows
    // for rounding at each level.
    EXPECT_NEAR(smallest[0], 128, 8) << "the last level averages the gradient";
}

TEST_F(TextureTest, BadDataGivesNoTexture) {
    std::vector<std::uint8_t> pngSignatureOnly = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
    auto pvr = PVRTCEncoder::encodePVR(testImage(8, 8), 4, false);
    pvr[16] = 0x12; // pixel type neither PVRTC 2 nor 4 bpp
    // Empty input, a PNG start with no image behind it, a PVR with an unsupported pixel type, and
    // bytes of no known format.
    const std::vector<std::uint8_t> cases[] = {{}, pngSignatureOnly, pvr, {1, 2, 3}};
    for (const auto &bytes : cases)
        EXPECT_FALSE(Texture::make(&renderer(), bytes, false, false));
}

TEST_F(TextureTest, CubeNeedsSixReadableDecodableFaces) {
    const auto face = writeTemp("face.png", ImageEncoder::encodePNG(testImage(4, 4))).string();
    const auto garbage = writeTemp("garbage.png", {0x89, 1, 2, 3}).string();
    EXPECT_FALSE(Texture::makeCube(&renderer(), {face, face, face, face, face}));
    // A face that can be read but not decoded only yields null, unlike the unreadable path below,
    // which ends the program.
    EXPECT_FALSE(Texture::makeCube(&renderer(), {face, face, garbage, face, face, face}));
    // A file URL and plain paths may be mixed.
    auto cube = Texture::makeCube(&renderer(), {"file://" + face, face, face, face, face, face});
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->texture()->textureType(), GPUTextureType::typeCube);
    EXPECT_DEATH(Texture::makeCube(&renderer(), {face, face, face, face, face, "/nonexistent/face.png"}),
                 "Fatal error: Failed to load skybox assets");
}

TEST_F(TextureTest, CacheSharesByNameAndPassesReadErrors) {
    TextureCache cache(&renderer());
    const auto url = "file://" + writeTemp("cached.png", ImageEncoder::encodePNG(testImage(4, 4))).string();
    auto first = cache.texture(url);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.texture(url), first);
    std::string error;
    EXPECT_FALSE(cache.texture("file:///nonexistent/texture.png", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    // The failed load left no entry behind.
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_DEATH(cache.texture("not-a-url.png"), "Fatal error: TextureCache");
}

TEST_F(TextureTest, CacheDropsTheLeastRecentlyUsedPastItsLimit) {
    // The limit is in bytes: 2 * 16 * 16 * 4 = 2048, exactly two of the images below.
    TextureCache cache(&renderer(), 2 * 16 * 16 * 4);
    std::vector<std::string> urls;
    for (int i = 0; i < 3; ++i)
        urls.push_back("file://" + writeTemp("lru" + std::to_string(i) + ".png",
                                             ImageEncoder::encodePNG(testImage(16, 16)))
                                       .string());
    // Holding this pointer keeps the texture alive, so if it were dropped and loaded again the new
    // one could not share its address and pass the last check.
    auto kept = cache.texture(urls[0]);
    cache.texture(urls[1]);
    // Asking again makes image 0 the more recent, so loading image 2 pushes out image 1.
    cache.texture(urls[0]);
    cache.texture(urls[2]);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.texture(urls[0]), kept) << "recently used, so still cached";
}

TEST_F(TextureTest, AtlasReadsUVRectangles) {
    const auto pngBytes = ImageEncoder::encodePNG(testImage(4, 4));
    // The PNG's bytes may include zeros, so the string is built from the whole range, not from a C
    // string.
    const std::string png(pngBytes.begin(), pngBytes.end());
    auto atlas =
        TextureAtlas::make(map(), png, R"({"plane": {"uv": [0, 0.5, 0.25, 0.5]}, "note": "skipped"})");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->uv("plane"), Rect(0, 0.5, 0.25, 0.5));
    // An entry that is not an object is passed over, and looking it up gives nothing.
    EXPECT_EQ(atlas->uv("note"), std::nullopt);
    EXPECT_FALSE(TextureAtlas::make(map(), png, "[1, 2]"));
    EXPECT_FALSE(TextureAtlas::make(map(), png, "{not json"));
    EXPECT_FALSE(TextureAtlas::make(map(), "not a png", "{}"));
    // An entry that is an object but lacks "uv" is fatal, whereas the unusable documents and image
    // above only give null.
    EXPECT_DEATH(TextureAtlas::make(map(), png, R"({"plane": {"size": [1, 2]}})"),
                 "Fatal error: TextureAtlas");
}

TEST(MeshTest, BoundingSphereDefaultsToTheStoredZeroSphere) {
    Mesh mesh(nullptr);
    EXPECT_EQ(mesh.boundingSphere().radius, 0);
    EXPECT_EQ(mesh.boundingSphere().center, Vector3::zero());
    mesh.setBoundingSphere(BoundingSphere(Vector3(1, 2, 3), 4));
    EXPECT_EQ(mesh.boundingSphere().radius, 4);
    EXPECT_EQ(mesh.transform(), mesh.transform()) << "created once";
    // A new mesh starts with its vertices marked dirty; the flag is read under the mesh's own
    // mutex.
    EXPECT_TRUE(mesh.mutex().sync([&] { return mesh.dirtyVertices(); }));
}

} // namespace
} // namespace qz
