#include "PVRTCEncoder.h"

#include "Platform/Image/PVRTCDecoder.h"
#include "Platform/Image/PVRTexture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace qz {
namespace {

using Colour = std::array<float, 4>;

float dot(const Colour &a, const Colour &b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

int quantise(float value, int levels, float scale = 255.0f) {
    return std::clamp(int(std::lround(value / scale * float(levels))), 0, levels);
}

// The 16-bit colour words; A's lowest bit is the mode bit and stays clear. Near-opaque colours use
// the opaque layouts (5/5/5 for B, 5/5/4 for A); the others 3-bit alpha with 4/4/4 or 4/4/3.
uint32_t packColourA(const Colour &c) {
    if (c[3] > 246.0f)
        return 0x8000 | uint32_t(quantise(c[0], 31)) << 10 | uint32_t(quantise(c[1], 31)) << 5 |
               uint32_t(quantise(c[2], 15)) << 1;
    return uint32_t(quantise(c[3], 7, 238.0f)) << 12 | uint32_t(quantise(c[0], 15)) << 8 |
           uint32_t(quantise(c[1], 15)) << 4 | uint32_t(quantise(c[2], 7)) << 1;
}

uint32_t packColourB(const Colour &c) {
    if (c[3] > 246.0f)
        return 0x8000 | uint32_t(quantise(c[0], 31)) << 10 | uint32_t(quantise(c[1], 31)) << 5 |
               uint32_t(quantise(c[2], 31));
    return uint32_t(quantise(c[3], 7, 238.0f)) << 12 | uint32_t(quantise(c[0], 15)) << 8 |
           uint32_t(quantise(c[1], 15)) << 4 | uint32_t(quantise(c[2], 15));
}

std::size_t mortonIndex(uint32_t x, uint32_t y, uint32_t widthBlocks, uint32_t heightBlocks) {
    uint32_t smaller = std::min(widthBlocks, heightBlocks);
    std::size_t index = 0;
    int shift = 0;
    for (uint32_t bit = 1; bit < smaller; bit <<= 1, ++shift)
        index |= std::size_t((y & bit) | ((x & bit) << 1)) << shift;
    return index | (std::size_t((x | y) >> shift) << (2 * shift));
}

// The main direction of a set of colour differences (power iteration on their scatter matrix);
// zero when they are all (nearly) zero.
Colour principalAxis(const std::vector<Colour> &deltas) {
    float scatter[4][4] = {};
    const Colour *largest = nullptr;
    for (const Colour &d : deltas) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                scatter[i][j] += d[i] * d[j];
        if (!largest || dot(d, d) > dot(*largest, *largest))
            largest = &d;
    }
    if (!largest || dot(*largest, *largest) < 1e-6f)
        return {};
    Colour axis = *largest;
    for (int iteration = 0; iteration < 16; ++iteration) {
        Colour next{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                next[i] += scatter[i][j] * axis[j];
        float length = std::sqrt(dot(next, next));
        if (length < 1e-12f)
            return {};
        for (float &v : next)
            v /= length;
        axis = next;
    }
    return axis;
}

struct Grid {
    int blockWidth, widthBlocks, heightBlocks;
    int width() const { return blockWidth * widthBlocks; }
    int height() const { return 4 * heightBlocks; }
};

// The decoder's blend of per-block values at a pixel: each block's value sits at its centre.
Colour upscaled(const std::vector<Colour> &values, const Grid &grid, int x, int y) {
    int tx = x - grid.blockWidth / 2 + grid.width(), ty = y - 2 + grid.height();
    int x0 = (tx / grid.blockWidth) % grid.widthBlocks, y0 = (ty / 4) % grid.heightBlocks;
    int x1 = (x0 + 1) % grid.widthBlocks, y1 = (y0 + 1) % grid.heightBlocks;
    float fx = float(tx % grid.blockWidth) / float(grid.blockWidth), fy = float(ty % 4) / 4.0f;
    const Colour &c00 = values[std::size_t(y0) * grid.widthBlocks + x0];
    const Colour &c10 = values[std::size_t(y0) * grid.widthBlocks + x1];
    const Colour &c01 = values[std::size_t(y1) * grid.widthBlocks + x0];
    const Colour &c11 = values[std::size_t(y1) * grid.widthBlocks + x1];
    Colour result;
    for (int i = 0; i < 4; ++i)
        result[i] = (c00[i] * (1 - fx) + c10[i] * fx) * (1 - fy) + (c01[i] * (1 - fx) + c11[i] * fx) * fy;
    return result;
}

std::vector<uint8_t> assembleBlocks(const Grid &grid, const std::vector<uint32_t> &colourWords,
                                    const std::vector<uint32_t> &modulationWords) {
    std::vector<uint8_t> blocks(colourWords.size() * 8);
    for (int by = 0; by < grid.heightBlocks; ++by)
        for (int bx = 0; bx < grid.widthBlocks; ++bx) {
            std::size_t index = std::size_t(by) * grid.widthBlocks + bx;
            uint8_t *block =
                blocks.data() + 8 * mortonIndex(uint32_t(bx), uint32_t(by), uint32_t(grid.widthBlocks),
                                                uint32_t(grid.heightBlocks));
            for (int i = 0; i < 4; ++i) {
                block[i] = uint8_t(modulationWords[index] >> (8 * i));
                block[4 + i] = uint8_t(colourWords[index] >> (8 * i));
            }
        }
    return blocks;
}

} // namespace

std::vector<uint8_t> PVRTCEncoder::encode(const Image &image, int bitsPerPixel) {
    if ((bitsPerPixel != 2 && bitsPerPixel != 4) ||
        !isAcceptableImageSize(uint64_t(std::max(image.width, 0)), uint64_t(std::max(image.height, 0))) ||
        !std::has_single_bit(unsigned(image.width)) || !std::has_single_bit(unsigned(image.height)) ||
        image.pixels.size() != std::size_t(image.width) * image.height * 4)
        return {};
    const Grid grid{bitsPerPixel == 2 ? 8 : 4, std::max(image.width / (bitsPerPixel == 2 ? 8 : 4), 2),
                    std::max(image.height / 4, 2)};
    const std::size_t blockCount = std::size_t(grid.widthBlocks) * grid.heightBlocks;

    // Levels smaller than the block grid repeat, as the texture wraps.
    auto source = [&](int x, int y) {
        const uint8_t *p = image.pixel(x % image.width, y % image.height);
        return Colour{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
    };
    auto forEachPixelOfBlock = [&](int bx, int by, auto &&body) {
        for (int y = by * 4; y < by * 4 + 4; ++y)
            for (int x = bx * grid.blockWidth; x < (bx + 1) * grid.blockWidth; ++x)
                body(x, y);
    };

    std::vector<Colour> lowPass(blockCount);
    for (int by = 0; by < grid.heightBlocks; ++by)
        for (int bx = 0; bx < grid.widthBlocks; ++bx) {
            Colour sum{};
            forEachPixelOfBlock(bx, by, [&](int x, int y) {
                Colour c = source(x, y);
                for (int i = 0; i < 4; ++i)
                    sum[i] += c[i];
            });
            for (int i = 0; i < 4; ++i)
                lowPass[std::size_t(by) * grid.widthBlocks + bx][i] = sum[i] / float(grid.blockWidth * 4);
        }

    std::vector<uint32_t> colourWords(blockCount);
    std::vector<Colour> deltas;
    for (int by = 0; by < grid.heightBlocks; ++by)
        for (int bx = 0; bx < grid.widthBlocks; ++bx) {
            deltas.clear();
            forEachPixelOfBlock(bx, by, [&](int x, int y) {
                Colour c = source(x, y), smooth = upscaled(lowPass, grid, x, y);
                deltas.push_back({c[0] - smooth[0], c[1] - smooth[1], c[2] - smooth[2], c[3] - smooth[3]});
            });
            Colour axis = principalAxis(deltas);
            float low = 0, high = 0;
            for (const Colour &d : deltas) {
                low = std::min(low, dot(d, axis));
                high = std::max(high, dot(d, axis));
            }
            const Colour &mean = lowPass[std::size_t(by) * grid.widthBlocks + bx];
            Colour a, b;
            for (int i = 0; i < 4; ++i) {
                a[i] = std::clamp(mean[i] + low * axis[i], 0.0f, 255.0f);
                b[i] = std::clamp(mean[i] + high * axis[i], 0.0f, 255.0f);
            }
            colourWords[std::size_t(by) * grid.widthBlocks + bx] = packColourA(a) | packColourB(b) << 16;
        }

    // What the decoder makes of colours A and B alone at every pixel: all-A and all-B modulation
    // (every bit set is full B at either bit count).
    const int width = grid.width(), height = grid.height();
    const uint32_t allB = 0xFFFFFFFFu;
    std::optional<Image> onlyA =
        PVRTCDecoder::decode(assembleBlocks(grid, colourWords, std::vector<uint32_t>(blockCount, 0)), width,
                             height, bitsPerPixel, true);
    std::optional<Image> onlyB =
        PVRTCDecoder::decode(assembleBlocks(grid, colourWords, std::vector<uint32_t>(blockCount, allB)),
                             width, height, bitsPerPixel, true);
    if (!onlyA || !onlyB)
        return {};

    const int levels = bitsPerPixel == 4 ? 4 : 2;
    const float weights4[] = {0, 3, 5, 8}, weights2[] = {0, 8};
    const float *weights = bitsPerPixel == 4 ? weights4 : weights2;
    std::vector<uint32_t> modulationWords(blockCount, 0);
    for (int by = 0; by < grid.heightBlocks; ++by)
        for (int bx = 0; bx < grid.widthBlocks; ++bx) {
            uint32_t bits = 0;
            int shift = 0;
            forEachPixelOfBlock(bx, by, [&](int x, int y) {
                Colour c = source(x, y);
                const uint8_t *pa = onlyA->pixel(x, y), *pb = onlyB->pixel(x, y);
                int best = 0;
                float bestError = INFINITY;
                for (int code = 0; code < levels; ++code) {
                    float error = 0;
                    for (int i = 0; i < 4; ++i) {
                        float v =
                            (float(pa[i]) * (8 - weights[code]) + float(pb[i]) * weights[code]) / 8.0f - c[i];
                        error += v * v;
                    }
                    if (error < bestError) {
                        bestError = error;
                        best = code;
                    }
                }
                bits |= uint32_t(best) << shift;
                shift += bitsPerPixel == 4 ? 2 : 1;
            });
            modulationWords[std::size_t(by) * grid.widthBlocks + bx] = bits;
        }
    return assembleBlocks(grid, colourWords, modulationWords);
}

Image PVRTCEncoder::halfSize(const Image &image) {
    Image half{std::max(image.width / 2, 1), std::max(image.height / 2, 1), {}};
    half.pixels.resize(std::size_t(half.width) * half.height * 4);
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x)
            for (int i = 0; i < 4; ++i) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += image.pixel(std::min(2 * x + dx, image.width - 1),
                                           std::min(2 * y + dy, image.height - 1))[i];
                half.pixel(x, y)[i] = uint8_t((sum + 2) / 4);
            }
    return half;
}

std::vector<uint8_t> PVRTCEncoder::encodePVR(const Image &image, int bitsPerPixel, bool mipmaps) {
    std::vector<uint8_t> data;
    int levels = 0;
    bool hasAlpha = false;
    for (std::size_t i = 3; i < image.pixels.size() && !hasAlpha; i += 4)
        hasAlpha = image.pixels[i] != 255;
    Image level = image;
    for (;;) {
        std::vector<uint8_t> blocks = encode(level, bitsPerPixel);
        if (blocks.empty())
            return {};
        data.insert(data.end(), blocks.begin(), blocks.end());
        ++levels;
        if (!mipmaps || (level.width == 1 && level.height == 1))
            break;
        level = halfSize(level);
    }

    PVRTexHeader header;
    header.headerLength = PVRTexHeader::SIZE;
    header.height = uint32_t(image.height);
    header.width = uint32_t(image.width);
    header.numMipmaps = uint32_t(levels - 1);
    header.flags = (bitsPerPixel == 2 ? PVRTexHeader::PIXEL_TYPE_PVRTC_2 : PVRTexHeader::PIXEL_TYPE_PVRTC_4) |
                   (levels > 1 ? PVRTexHeader::FLAG_MIPMAPS : 0) | (hasAlpha ? PVRTexHeader::FLAG_ALPHA : 0);
    header.dataLength = uint32_t(data.size());
    header.bpp = uint32_t(bitsPerPixel);
    header.bitmaskAlpha = hasAlpha ? 1 : 0;
    header.pvrTag = PVRTexHeader::PVR_TAG;
    header.numSurfs = 1;
    std::array<uint8_t, PVRTexHeader::SIZE> headerBytes = header.bytes();
    data.insert(data.begin(), headerBytes.begin(), headerBytes.end());
    return data;
}

} // namespace qz
