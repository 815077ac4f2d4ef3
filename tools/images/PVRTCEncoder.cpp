/*
 * Turns an RGBA image into PVRTC blocks and, through encodePVR, into a PVR file image with
 * optional mipmaps. Encoding fits two low-resolution colour grids, A and B, plus a per-pixel mix
 * between them: it guesses the colours from local spreads, refines mix and colours in turn, packs
 * the colours to 16 bits, then chooses the final mix against the decoder's own output. Work arrays
 * are in row order, one entry per block or pixel, and blocks take Morton order when bytes are
 * assembled. A failure at any stage comes back as an empty vector.
 */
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

// Rounds to the nearest of levels + 1 steps and clamps, so the result fits its bit field when
// levels is all ones. With 31 levels, 128 gives 128 / 255 * 31 = 15.56, hence 16.
int quantise(float value, int levels, float scale = 255.0f) {
    return std::clamp(int(std::lround(value / scale * float(levels))), 0, levels);
}

// The 16-bit colour words; A's lowest bit is the mode bit and stays clear. Near-opaque colours use
// the opaque layouts (5/5/5 for B, 5/5/4 for A); the others 3-bit alpha with 4/4/4 or 4/4/3.
uint32_t packColourA(const Colour &c) {
    // The cut is about midway between 238, the top of the translucent alpha scale, and 255. Bit 15
    // marks the opaque layout, and the final shift by one keeps blue off the mode bit.
    if (c[3] > 246.0f)
        return 0x8000 | uint32_t(quantise(c[0], 31)) << 10 | uint32_t(quantise(c[1], 31)) << 5 |
               uint32_t(quantise(c[2], 15)) << 1;
    // Bit 15 stays clear here. Alpha's full scale is 238, so its seven steps are 34 apart: alpha
    // 100 gives 2.94, stored as 3.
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

// Interleaves the coordinate bits, y in the even places and x in the odd ones, as far as the
// shorter side reaches; the longer side's remaining bits go on top. Both sides must be powers of
// two. In an 8 x 2 grid, x = 5, y = 1 gives 3 from the low bits plus 2 << 2, so 11.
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
    // Starting from the largest difference means the first product cannot vanish, as that
    // difference itself contributes to the scatter matrix. The sign of the result is arbitrary, so
    // the caller has to orient it.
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

// Size of the padded working image in blocks; blocks are 8 or 4 pixels wide and always 4 high.
struct Grid {
    int blockWidth, widthBlocks, heightBlocks;
    int width() const { return blockWidth * widthBlocks; }
    int height() const { return 4 * heightBlocks; }
};

// The four blocks a pixel blends, with their weights: each block's colours sit at its centre.
struct Footprint {
    std::array<uint32_t, 4> blocks;
    std::array<float, 4> weights;
};

Footprint footprint(const Grid &grid, int x, int y) {
    // Adding the full size keeps the operands of / and % non-negative left of and above the first
    // block centre. With two 4-pixel blocks across, x = 0 gives tx = 6: x0 is block 1, x1 wraps to
    // block 0, and fx is 0.5.
    int tx = x - grid.blockWidth / 2 + grid.width(), ty = y - 2 + grid.height();
    uint32_t x0 = uint32_t((tx / grid.blockWidth) % grid.widthBlocks),
             y0 = uint32_t((ty / 4) % grid.heightBlocks);
    uint32_t x1 = (x0 + 1) % uint32_t(grid.widthBlocks), y1 = (y0 + 1) % uint32_t(grid.heightBlocks);
    float fx = float(tx % grid.blockWidth) / float(grid.blockWidth), fy = float(ty % 4) / 4.0f;
    uint32_t w = uint32_t(grid.widthBlocks);
    return {{y0 * w + x0, y0 * w + x1, y1 * w + x0, y1 * w + x1},
            {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy}};
}

// Takes both word arrays in row order and writes 8 bytes per block in Morton order: the modulation
// word first, then the colour word, each lowest byte first.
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

// Accepts 2 or 4 bits per pixel and power-of-two sides with exactly four bytes per pixel; anything
// else returns empty. A zero side fails too, since zero has no single set bit.
std::vector<uint8_t> PVRTCEncoder::encode(const Image &image, int bitsPerPixel) {
    if ((bitsPerPixel != 2 && bitsPerPixel != 4) ||
        !isAcceptableImageSize(uint64_t(std::max(image.width, 0)), uint64_t(std::max(image.height, 0))) ||
        !std::has_single_bit(unsigned(image.width)) || !std::has_single_bit(unsigned(image.height)) ||
        image.pixels.size() != std::size_t(image.width) * image.height * 4)
        return {};
    // At least two blocks each way keeps the four blocks of a footprint distinct, and lets a
    // block's window wrap without visiting a pixel twice. Even a 1 x 1 level therefore takes four
    // blocks, 32 bytes.
    const Grid grid{bitsPerPixel == 2 ? 8 : 4, std::max(image.width / (bitsPerPixel == 2 ? 8 : 4), 2),
                    std::max(image.height / 4, 2)};
    const int width = grid.width(), height = grid.height();
    const std::size_t blockCount = std::size_t(grid.widthBlocks) * grid.heightBlocks;
    const std::size_t pixelCount = std::size_t(width) * height;
    // B's share in eighths, indexed by the code stored for a pixel: two bits choose among four
    // mixes, one bit chooses plain A or plain B.
    const std::vector<float> weights =
        bitsPerPixel == 4 ? std::vector<float>{0, 3, 5, 8} : std::vector<float>{0, 8};

    // Levels smaller than the block grid repeat, as the texture wraps.
    std::vector<Colour> pixels(pixelCount);
    std::vector<Footprint> footprints(pixelCount);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t *p = image.pixel(x % image.width, y % image.height);
            pixels[std::size_t(y) * width + x] = {float(p[0]), float(p[1]), float(p[2]), float(p[3])};
            footprints[std::size_t(y) * width + x] = footprint(grid, x, y);
        }
    // Every pixel a block's colours reach: one block width and height either side of its centre.
    auto forEachPixelNear = [&](std::size_t block, auto &&body) {
        int cx = int(block % std::size_t(grid.widthBlocks)) * grid.blockWidth + grid.blockWidth / 2;
        int cy = int(block / std::size_t(grid.widthBlocks)) * 4 + 2;
        // The window spans two blocks each way, 8 x 8 pixels or 16 x 8. It starts at most half a
        // block outside the image, so adding the size once is enough to wrap.
        for (int y = cy - 4; y < cy + 4; ++y)
            for (int x = cx - grid.blockWidth; x < cx + grid.blockWidth; ++x)
                body(std::size_t((y + height) % height) * width + std::size_t((x + width) % width));
    };

    // Start from the spread of the colours each block reaches, along their main axis, so that
    // every pixel lies between the blended A and B.
    std::vector<Colour> colourA(blockCount), colourB(blockCount);
    std::vector<Colour> window;
    for (std::size_t block = 0; block < blockCount; ++block) {
        window.clear();
        Colour mean{};
        forEachPixelNear(block, [&](std::size_t p) {
            window.push_back(pixels[p]);
            for (int i = 0; i < 4; ++i)
                mean[i] += pixels[p][i];
        });
        for (float &v : mean)
            v /= float(window.size());
        for (Colour &c : window)
            for (int i = 0; i < 4; ++i)
                c[i] -= mean[i];
        // A is the darker end everywhere, so that neighbouring blocks blend like with like.
        Colour axis = principalAxis(window);
        if (axis[0] + axis[1] + axis[2] + axis[3] < 0)
            for (float &v : axis)
                v = -v;
        // Projections are relative to the mean, so zero lies within their range. A flat window has
        // a zero axis, which leaves A and B both at the mean.
        float low = 0, high = 0;
        for (const Colour &d : window) {
            low = std::min(low, dot(d, axis));
            high = std::max(high, dot(d, axis));
        }
        for (int i = 0; i < 4; ++i) {
            colourA[block][i] = std::clamp(mean[i] + low * axis[i], 0.0f, 255.0f);
            colourB[block][i] = std::clamp(mean[i] + high * axis[i], 0.0f, 255.0f);
        }
    }

    // Then alternate: the best modulation for the colours, and the least-squares colours of each
    // block for that modulation, the other blocks held fixed.
    std::vector<float> modulation(pixelCount);
    // Reads the current colours at each call, so blocks fitted later in a round already see the
    // ones changed before them.
    auto blended = [&](std::size_t p, int channel) {
        const Footprint &f = footprints[p];
        float a = 0, b = 0;
        for (int k = 0; k < 4; ++k) {
            a += f.weights[k] * colourA[f.blocks[k]][channel];
            b += f.weights[k] * colourB[f.blocks[k]][channel];
        }
        return std::pair{a, b};
    };
    for (int round = 0; round < 4; ++round) {
        for (std::size_t p = 0; p < pixelCount; ++p) {
            std::array<std::pair<float, float>, 4> ab;
            for (int i = 0; i < 4; ++i)
                ab[i] = blended(p, i);
            float bestError = INFINITY;
            for (float w : weights) {
                float error = 0;
                for (int i = 0; i < 4; ++i) {
                    float v = ab[i].first + (ab[i].second - ab[i].first) * w / 8 - pixels[p][i];
                    error += v * v;
                }
                // The strict comparison keeps the lower weight on a tie. Where A equals B, each
                // pixel thus settles on A, and the fit below must cope with a B that nothing uses.
                if (error < bestError) {
                    bestError = error;
                    modulation[p] = w / 8;
                }
            }
        }
        for (std::size_t block = 0; block < blockCount; ++block)
            for (int i = 0; i < 4; ++i) {
                // Sums of the normal equations for two unknowns, this block's A and B in one
                // channel; the right-hand sides are sar and sbr.
                double saa = 0, sab = 0, sbb = 0, sar = 0, sbr = 0;
                forEachPixelNear(block, [&](std::size_t p) {
                    const Footprint &f = footprints[p];
                    float w = 0;
                    for (int k = 0; k < 4; ++k)
                        w += f.blocks[k] == block ? f.weights[k] : 0;
                    // The first row and column of the window lie exactly on the neighbouring
                    // centres, where this block has no weight.
                    if (w == 0)
                        return;
                    // These are the pixel's blended colours, not the block's own pair that the
                    // references further down name.
                    auto [a, b] = blended(p, i);
                    double m = modulation[p];
                    // How much of this block's A and B reaches the pixel. The residual takes the
                    // prediction from the target and adds the block's own part back: target 120,
                    // prediction 110 and own part 40 leave 50 for this block to supply.
                    double ca = w * (1 - m), cb = w * m;
                    double residual =
                        pixels[p][i] - (a + (b - a) * m) + ca * colourA[block][i] + cb * colourB[block][i];
                    saa += ca * ca, sab += ca * cb, sbb += cb * cb, sar += ca * residual,
                        sbr += cb * residual;
                });
                double determinant = saa * sbb - sab * sab;
                float &a = colourA[block][i], &b = colourB[block][i];
                // The determinant lies between 0 and saa * sbb, so the test is relative and works
                // for large and small sums alike. Near zero, the division below would blow up
                // rounding errors.
                if (determinant > 1e-6 * saa * sbb) {
                    a = float((sar * sbb - sbr * sab) / determinant);
                    b = float((sbr * saa - sar * sab) / determinant);
                } else if (sbb < 1e-9) {
                    // No pixel uses B here, so only A can be solved for and B keeps its value. The
                    // next branch is the mirror case.
                    if (saa > 1e-9)
                        a = float(sar / saa);
                } else if (saa < 1e-9) {
                    b = float(sbr / sbb);
                } else {
                    // Every pixel mixes A and B alike: move both together.
                    double shift = (sar + sbr - a * (saa + sab) - b * (sab + sbb)) / (saa + 2 * sab + sbb);
                    // One least-squares shift for both ends, which keeps the gap between them
                    // until the clamp.
                    a += float(shift);
                    b += float(shift);
                }
                // The references write straight into the colour arrays, so clamping here keeps
                // out-of-range values from the fits that follow.
                a = std::clamp(a, 0.0f, 255.0f);
                b = std::clamp(b, 0.0f, 255.0f);
            }
    }

    std::vector<uint32_t> colourWords(blockCount);
    // A fills the low half and B the high half. A's clear mode bit selects the plain modulation
    // that the weights table describes.
    for (std::size_t block = 0; block < blockCount; ++block)
        colourWords[block] = packColourA(colourA[block]) | packColourB(colourB[block]) << 16;

    // The final modulation against what the decoder makes of the quantised colours: all-A and all-B
    // modulation (every bit set is full B at either bit count).
    std::optional<Image> onlyA =
        PVRTCDecoder::decode(assembleBlocks(grid, colourWords, std::vector<uint32_t>(blockCount, 0)), width,
                             height, bitsPerPixel, true);
    std::optional<Image> onlyB = PVRTCDecoder::decode(
        assembleBlocks(grid, colourWords, std::vector<uint32_t>(blockCount, 0xFFFFFFFFu)), width, height,
        bitsPerPixel, true);
    // A decoder refusal makes the whole encode fail, because the final mix cannot be chosen
    // without both images.
    if (!onlyA || !onlyB)
        return {};
    std::vector<uint32_t> modulationWords(blockCount, 0);
    for (std::size_t block = 0; block < blockCount; ++block) {
        int x0 = int(block % std::size_t(grid.widthBlocks)) * grid.blockWidth;
        int y0 = int(block / std::size_t(grid.widthBlocks)) * 4;
        uint32_t bits = 0;
        int shift = 0;
        for (int y = y0; y < y0 + 4; ++y)
            for (int x = x0; x < x0 + grid.blockWidth; ++x) {
                const Colour &c = pixels[std::size_t(y) * width + x];
                // Comparing with decoded pixels takes in the rounding of the packed colours, which
                // the earlier rounds, working in floats, did not see.
                const uint8_t *pa = onlyA->pixel(x, y), *pb = onlyB->pixel(x, y);
                uint32_t best = 0;
                float bestError = INFINITY;
                for (uint32_t code = 0; code < weights.size(); ++code) {
                    float error = 0;
                    for (int i = 0; i < 4; ++i) {
                        float v =
                            (float(pa[i]) * (8 - weights[code]) + float(pb[i]) * weights[code]) / 8 - c[i];
                        error += v * v;
                    }
                    if (error < bestError) {
                        bestError = error;
                        best = code;
                    }
                }
                // Codes go in from the lowest bit, row by row, and fill the 32 bits exactly: 16
                // pixels of two bits or 32 of one. In a 4-bit block, the pixel at column 1, row 2
                // lands at bit 18.
                bits |= best << shift;
                shift += bitsPerPixel == 4 ? 2 : 1;
            }
        modulationWords[block] = bits;
    }
    return assembleBlocks(grid, colourWords, modulationWords);
}

// Averages 2 x 2 pixels into one, with sides never below 1. Clamping the source coordinates
// repeats the last row or column, so a 4 x 1 image becomes 2 x 1 with its single row counted
// twice.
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
                // Adding 2 rounds to nearest: a sum of 42 gives 11, where plain division would
                // give 10.
                half.pixel(x, y)[i] = uint8_t((sum + 2) / 4);
            }
    return half;
}

// Appends the levels largest first and puts the header in front at the end, once the level count
// and data size are known.
std::vector<uint8_t> PVRTCEncoder::encodePVR(const Image &image, int bitsPerPixel, bool mipmaps) {
    std::vector<uint8_t> data;
    int levels = 0;
    bool hasAlpha = false;
    // One alpha byte below 255 settles it, so the scan stops there. Only the full-size image is
    // examined.
    for (std::size_t i = 3; i < image.pixels.size() && !hasAlpha; i += 4)
        hasAlpha = image.pixels[i] != 255;
    Image level = image;
    for (;;) {
        std::vector<uint8_t> blocks = encode(level, bitsPerPixel);
        // One failed level discards those already encoded, so the caller never gets a partial
        // chain.
        if (blocks.empty())
            return {};
        data.insert(data.end(), blocks.begin(), blocks.end());
        ++levels;
        // Halving goes on until both sides are 1; an 8 x 2 image yields 8 x 2, 4 x 1, 2 x 1 and 1
        // x 1.
        if (!mipmaps || (level.width == 1 && level.height == 1))
            break;
        level = halfSize(level);
    }

    PVRTexHeader header;
    header.headerLength = PVRTexHeader::SIZE;
    header.height = uint32_t(image.height);
    header.width = uint32_t(image.width);
    // The base level is not counted: four levels are stored as 3.
    header.numMipmaps = uint32_t(levels - 1);
    header.flags = (bitsPerPixel == 2 ? PVRTexHeader::PIXEL_TYPE_PVRTC_2 : PVRTexHeader::PIXEL_TYPE_PVRTC_4) |
                   (levels > 1 ? PVRTexHeader::FLAG_MIPMAPS : 0) | (hasAlpha ? PVRTexHeader::FLAG_ALPHA : 0);
    // Taken before the header is inserted, so it covers the level data alone.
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
