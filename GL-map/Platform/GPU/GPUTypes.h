/*
 * Plain value types that describe GPU resources and state without any GL names, so callers can
 * fill them in without including GL headers. Each descriptor's defaults form a usable starting
 * point, and callers change only the fields they need. The two functions declared here are defined
 * with the texture code, which translates the pixel formats to GL.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qz {

// A format added here also needs a case in glFormat; without one it is treated as RGBA8 with 4
// bytes per pixel.
enum class GPUPixelFormat { rgba8Unorm, bgra8Unorm, r8Unorm, rg8Unorm, depth32Float };
enum class GPUTextureType { type2D, typeCube };
enum class GPUPrimitiveType { point, line, lineStrip, triangle, triangleStrip };
enum class GPUIndexType { uint16, uint32 };
enum class GPUCullMode { none, front, back };
enum class GPUWinding { clockwise, counterClockwise };
enum class GPUTriangleFillMode { fill, lines };
enum class GPUCompareFunction { never, less, equal, lessEqual, greater, notEqual, greaterEqual, always };
enum class GPUSamplerAddressMode { clampToEdge, repeat, mirrorRepeat };
enum class GPUSamplerFilter { nearest, linear };
enum class GPUVertexFormat { float2, float3, float4 };

std::size_t bytesPerPixel(GPUPixelFormat format);

struct GPUOrigin {
    int x = 0, y = 0;
};
struct GPUSize {
    int width = 0, height = 0;
};
// Origin plus size, so the far edge is exclusive: make2D(8, 4, 16, 2) covers columns 8 to 23 and
// rows 4 to 5.
struct GPURegion {
    GPUOrigin origin;
    GPUSize size;
    static GPURegion make2D(int x, int y, int width, int height) { return {{x, y}, {width, height}}; }
};

// GPUTexture keeps its own copy and raises sizes below 1 to 1 and limits the level count there, so
// read the values in force from the texture.
struct GPUTextureDescriptor {
    GPUTextureType textureType = GPUTextureType::type2D;
    GPUPixelFormat pixelFormat = GPUPixelFormat::rgba8Unorm;
    int width = 1;
    int height = 1;
    // 1 for no mipmaps.
    int mipmapLevelCount = 1;
    std::string label;

    static int fullMipmapLevelCount(int width, int height);
};

struct GPUSamplerDescriptor {
    GPUSamplerAddressMode sAddressMode = GPUSamplerAddressMode::clampToEdge;
    GPUSamplerAddressMode tAddressMode = GPUSamplerAddressMode::clampToEdge;
    GPUSamplerFilter minFilter = GPUSamplerFilter::nearest;
    GPUSamplerFilter magFilter = GPUSamplerFilter::nearest;
    // Mip filtering between levels; none samples level 0 only.
    bool mipFilterLinear = false;
    std::string label;
};

// The defaults make depth inert: every fragment passes and none writes its depth.
struct GPUDepthStencilDescriptor {
    GPUCompareFunction depthCompareFunction = GPUCompareFunction::always;
    bool depthWriteEnabled = false;
    std::string label;
};

struct GPUVertexAttribute {
    GPUVertexFormat format = GPUVertexFormat::float4;
    std::size_t offset = 0;
    std::size_t bufferIndex = 0;
};

// Attributes read from vertex buffers by the fixed-function fetch; pipelines without one pull
// their records in the shader.
struct GPUVertexDescriptor {
    std::array<GPUVertexAttribute, 8> attributes{};
    // Starts at 0, so a default descriptor describes no attributes although the array already
    // holds eight default entries.
    std::size_t attributeCount = 0;
    std::size_t stride = 0;
    std::size_t stepRate = 1;
};

} // namespace qz
