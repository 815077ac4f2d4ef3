/*
 * Decompresses PVRTC1 blocks to RGBA8 in two passes. The first takes two base colours from each
 * block and unpacks its modulation bits into one weight grid for the whole level; the second
 * interpolates both colour grids at each pixel and mixes the two results by that pixel's weight.
 * Some 2 bpp blocks store only half their weights, so the rest are filled in between the passes,
 * once all blocks are unpacked. Grid sizes are powers of two throughout, which lets coordinates
 * wrap with a bit mask. Mipmap chains are decoded level by level, and one bad level fails the
 * whole chain.
 */
#include "Platform/Image/PVRTCDecoder.h"

#include <algorithm>
#include <bit>

namespace qz {
namespace {

// A block colour with 5-bit red, green and blue and 4-bit alpha, the precision both stored
// colour formats are widened to before interpolation.
struct BlockColour {
    int r = 0, g = 0, b = 0, a = 0;
};

// Repeats the top bit at the bottom so that the full range is kept: 0 stays 0, 8 becomes 17 and 15
// becomes 31.
int widen4To5(int v) {
    return (v << 1) | (v >> 3);
}
// The same with two repeated bits: 4 becomes 18 and 7 becomes 31.
int widen3To5(int v) {
    return (v << 2) | (v >> 1);
}

// Colour B: opaque RGB 555, or translucent ARGB 3444.
BlockColour colourB(uint32_t word) {
    // Bit 15 selects the opaque layout. In the other one alpha has 3 bits and is doubled, so it
    // reaches at most 14 of 15 and is never fully opaque.
    if (word & 0x8000)
        return {int(word >> 10) & 31, int(word >> 5) & 31, int(word) & 31, 15};
    return {widen4To5(int(word >> 8) & 15), widen4To5(int(word >> 4) & 15), widen4To5(int(word) & 15),
            (int(word >> 12) & 7) << 1};
}

// Colour A: opaque RGB 554, or translucent ARGB 3443; its lowest bit is the block's mode bit.
BlockColour colourA(uint32_t word) {
    if (word & 0x8000)
        return {int(word >> 10) & 31, int(word >> 5) & 31, widen4To5(int(word >> 1) & 15), 15};
    return {widen4To5(int(word >> 8) & 15), widen4To5(int(word >> 4) & 15), widen3To5(int(word >> 1) & 7),
            (int(word >> 12) & 7) << 1};
}

// Blocks are stored in Morton order: the bits of y and x interleaved with y lowest, for as many
// bits as the smaller dimension has; the larger dimension's remaining bits follow.
std::size_t mortonIndex(uint32_t x, uint32_t y, uint32_t widthBlocks, uint32_t heightBlocks) {
    // Both dimensions must be powers of two. With 8 x 4 blocks, x = 5 and y = 2, the two
    // interleaved bit pairs give 6; the bit of x left over adds 1 << 4, so the index is 22. Past
    // the shared bits only the larger dimension can have any set, so x | y picks the right one.
    uint32_t smaller = std::min(widthBlocks, heightBlocks);
    std::size_t index = 0;
    int shift = 0;
    for (uint32_t bit = 1; bit < smaller; bit <<= 1, ++shift)
        index |= std::size_t((y & bit) | ((x & bit) << 1)) << shift;
    return index | (std::size_t((x | y) >> shift) << (2 * shift));
}

// Modulation weights in eighths of the way from colour A to colour B.
constexpr uint8_t WEIGHTS[4] = {0, 3, 5, 8};
// For blocks with the mode bit set at 4 bpp. Codes 1 and 2 both mix the colours half and half, and
// code 2 also makes the pixel transparent.
constexpr uint8_t PUNCH_THROUGH_WEIGHTS[4] = {0, 4, 4, 8};

// Where a pixel's weight comes from: the block itself, or an average of the neighbours named.
enum class Fill : uint8_t { stored, averageOfFour, horizontal, vertical };

// Per-pixel weights in row order, covering the full block grid rather than the cropped image.
// Width and height must be powers of two for the wrapping in at().
struct Modulation {
    int width, height;
    std::vector<uint8_t> weight;
    std::vector<uint8_t> transparent;
    std::vector<Fill> fill;

    Modulation(int w, int h)
        : width(w), height(h), weight(std::size_t(w) * h), transparent(std::size_t(w) * h),
          fill(std::size_t(w) * h, Fill::stored) {}
    // Masks make coordinates wrap both ways: in a grid 16 wide, x = -1 reads column 15 and x = 16
    // reads column 0.
    std::size_t at(int x, int y) const {
        return std::size_t(y & (height - 1)) * std::size_t(width) + std::size_t(x & (width - 1));
    }
};

// Takes two bits per pixel from the low end, row by row, so pixel (1, 2) uses bits 18 and 19.
void unpack4bpp(Modulation &modulation, int x0, int y0, uint32_t bits, bool punchThrough) {
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x, bits >>= 2) {
            std::size_t i = modulation.at(x0 + x, y0 + y);
            modulation.weight[i] = punchThrough ? PUNCH_THROUGH_WEIGHTS[bits & 3] : WEIGHTS[bits & 3];
            modulation.transparent[i] = punchThrough && (bits & 3) == 2;
        }
}

void unpack2bpp(Modulation &modulation, int x0, int y0, uint32_t bits, bool interpolated) {
    // One bit for each of the 32 pixels, choosing pure colour A or pure colour B.
    if (!interpolated) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x, bits >>= 1)
                modulation.weight[modulation.at(x0 + x, y0 + y)] = (bits & 1) ? 8 : 0;
        return;
    }
    // Only the pixels with x + y even are stored, two bits each. The lowest bit of the first one and
    // of the one at (4, 2) (bits 0 and 20) choose how the others are filled in, so those two
    // values are limited to 0 or 3, the bit above standing for both.
    Fill fill = Fill::averageOfFour;
    // Bit 20 is a mode bit only when bit 0 is set; otherwise it stays an ordinary part of its
    // weight.
    if (bits & 1) {
        fill = (bits & (1u << 20)) ? Fill::vertical : Fill::horizontal;
        // Copies bit 21 over bit 20, so the two-bit value becomes 0 or 3.
        bits = (bits & ~(1u << 20)) | ((bits >> 1) & (1u << 20));
    }
    bits = (bits & ~1u) | ((bits >> 1) & 1u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            std::size_t i = modulation.at(x0 + x, y0 + y);
            if (((x ^ y) & 1) == 0) {
                modulation.weight[i] = WEIGHTS[bits & 3];
                // Bits are consumed for stored pixels only: 16 of them at two bits use up the
                // word.
                bits >>= 2;
            } else {
                modulation.fill[i] = fill;
            }
        }
}

// Interpolated pixels read only stored neighbours: the checkerboard lines up across blocks.
void fillInterpolated(Modulation &modulation) {
    // Works in place, as a filled pixel is never read by another. Averages round to nearest:
    // neighbours 3, 3, 5 and 8 give (19 + 2) / 4 = 5.
    for (int y = 0; y < modulation.height; ++y)
        for (int x = 0; x < modulation.width; ++x) {
            std::size_t i = modulation.at(x, y);
            auto weight = [&](int dx, int dy) {
                return int(modulation.weight[modulation.at(x + dx, y + dy)]);
            };
            switch (modulation.fill[i]) {
            case Fill::stored:
                break;
            case Fill::averageOfFour:
                modulation.weight[i] =
                    uint8_t((weight(-1, 0) + weight(1, 0) + weight(0, -1) + weight(0, 1) + 2) / 4);
                break;
            case Fill::horizontal:
                modulation.weight[i] = uint8_t((weight(-1, 0) + weight(1, 0) + 1) / 2);
                break;
            case Fill::vertical:
                modulation.weight[i] = uint8_t((weight(0, -1) + weight(0, 1) + 1) / 2);
                break;
            }
        }
}

// Maps 0...scale to 0...255, rounding to nearest.
uint8_t toByte(int value, int scale) {
    return uint8_t((value * 255 + scale / 2) / scale);
}

} // namespace

std::optional<Image> PVRTCDecoder::decode(std::span<const uint8_t> blocks, int width, int height,
                                          int bitsPerPixel, bool hasAlpha) {
    // levelLength comes last, when the depth and size are known to be valid. It counts blocks as
    // the code below does, so no block index can pass the end of the data.
    if ((bitsPerPixel != 2 && bitsPerPixel != 4) || width <= 0 || height <= 0 ||
        !isAcceptableImageSize(uint64_t(width), uint64_t(height)) || !std::has_single_bit(unsigned(width)) ||
        !std::has_single_bit(unsigned(height)) ||
        blocks.size() < PVRTexture::levelLength(width, height, bitsPerPixel))
        return std::nullopt;

    // Levels smaller than two blocks each way are decoded at the full block grid and cropped.
    const int blockWidth = bitsPerPixel == 2 ? 8 : 4, blockHeight = 4;
    // A 4 x 4 level at 4 bpp still holds 2 x 2 blocks, giving an 8 x 8 grid of which the top left
    // quarter is kept.
    const int widthBlocks = std::max(width / blockWidth, 2), heightBlocks = std::max(height / blockHeight, 2);
    const int gridWidth = widthBlocks * blockWidth, gridHeight = heightBlocks * blockHeight;

    std::vector<BlockColour> coloursA(std::size_t(widthBlocks) * heightBlocks);
    std::vector<BlockColour> coloursB(coloursA.size());
    Modulation modulation(gridWidth, gridHeight);
    bool anyInterpolated = false;
    for (int by = 0; by < heightBlocks; ++by)
        for (int bx = 0; bx < widthBlocks; ++bx) {
            const uint8_t *block =
                blocks.data() +
                8 * mortonIndex(uint32_t(bx), uint32_t(by), uint32_t(widthBlocks), uint32_t(heightBlocks));
            // Assembled byte by byte, so the host's byte order does not matter. Modulation comes
            // first, then colour A in the low half of the second word and colour B in the high
            // half.
            uint32_t modulationBits = uint32_t(block[0]) | uint32_t(block[1]) << 8 |
                                      uint32_t(block[2]) << 16 | uint32_t(block[3]) << 24;
            uint32_t colourBits = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 |
                                  uint32_t(block[7]) << 24;
            std::size_t index = std::size_t(by) * widthBlocks + bx;
            coloursA[index] = colourA(colourBits & 0xFFFF);
            coloursB[index] = colourB(colourBits >> 16);
            // At 4 bpp this bit means punch-through alpha, at 2 bpp interpolated weights.
            bool modeBit = colourBits & 1;
            if (bitsPerPixel == 4)
                unpack4bpp(modulation, bx * blockWidth, by * blockHeight, modulationBits, modeBit);
            else
                unpack2bpp(modulation, bx * blockWidth, by * blockHeight, modulationBits, modeBit);
            anyInterpolated = anyInterpolated || (bitsPerPixel == 2 && modeBit);
        }
    // Has to wait for the loop to end, since pixels at a block's edge read weights of adjacent
    // blocks, including those across the wrap.
    if (anyInterpolated)
        fillInterpolated(modulation);

    // Each block's colours sit at its centre; a pixel blends the four nearest, wrapping at the edges.
    Image image{width, height, std::vector<uint8_t>(std::size_t(width) * height * 4)};
    // The four corner weights of a pixel add up to this. Division is left to toByte, so nothing is
    // rounded before the final step.
    const int totalWeight = blockWidth * blockHeight;
    for (int y = 0; y < height; ++y) {
        // Adding the grid height keeps the value positive, so / and % round down. For y = 0 with
        // two block rows, ty is 6: y0 is row 1, y1 wraps to row 0 and fy is 2, halfway between
        // them. At y = 2, fy is 0, exactly on the centre of row 0.
        int ty = y - blockHeight / 2 + gridHeight;
        int y0 = (ty / blockHeight) & (heightBlocks - 1), y1 = (y0 + 1) & (heightBlocks - 1);
        int fy = ty % blockHeight;
        for (int x = 0; x < width; ++x) {
            int tx = x - blockWidth / 2 + gridWidth;
            int x0 = (tx / blockWidth) & (widthBlocks - 1), x1 = (x0 + 1) & (widthBlocks - 1);
            int fx = tx % blockWidth;
            const std::size_t corners[4] = {
                std::size_t(y0) * widthBlocks + x0, std::size_t(y0) * widthBlocks + x1,
                std::size_t(y1) * widthBlocks + x0, std::size_t(y1) * widthBlocks + x1};
            // With 4 x 4 blocks, fx = 1 and fy = 2 give 6, 2, 6 and 2, which add up to 16.
            const int weights[4] = {(blockWidth - fx) * (blockHeight - fy), fx * (blockHeight - fy),
                                    (blockWidth - fx) * fy, fx * fy};
            BlockColour a, b;
            for (int k = 0; k < 4; ++k) {
                const BlockColour &ca = coloursA[corners[k]], &cb = coloursB[corners[k]];
                a.r += weights[k] * ca.r, a.g += weights[k] * ca.g, a.b += weights[k] * ca.b,
                    a.a += weights[k] * ca.a;
                b.r += weights[k] * cb.r, b.g += weights[k] * cb.g, b.b += weights[k] * cb.b,
                    b.a += weights[k] * cb.a;
            }
            std::size_t m = modulation.at(x, y);
            int toB = modulation.weight[m], toA = 8 - toB;
            uint8_t *pixel = image.pixel(x, y);
            // The scale is the largest possible sum: 31 per channel, times the corner weights,
            // times eight eighths. At 4 bpp that is 3968, which maps to 255.
            pixel[0] = toByte(a.r * toA + b.r * toB, 31 * totalWeight * 8);
            pixel[1] = toByte(a.g * toA + b.g * toB, 31 * totalWeight * 8);
            pixel[2] = toByte(a.b * toA + b.b * toB, 31 * totalWeight * 8);
            // Without alpha even punch-through pixels are opaque. Otherwise the scale uses 15, the
            // top of 4-bit alpha, so a uniform translucent 14 comes out as 238.
            pixel[3] = !hasAlpha                   ? 255
                       : modulation.transparent[m] ? 0
                                                   : toByte(a.a * toA + b.a * toB, 15 * totalWeight * 8);
        }
    }
    return image;
}

std::optional<std::vector<Image>> PVRTCDecoder::decodeLevels(const PVRTexture &texture,
                                                             std::span<const uint8_t> data) {
    std::vector<Image> images;
    images.reserve(texture.levels.size());
    for (std::size_t i = 0; i < texture.levels.size(); ++i) {
        const PVRTexture::Level &level = texture.levels[i];
        // The data passed here may be shorter than what was parsed, and subspan does not check its
        // range. Testing the offset first keeps the subtraction from wrapping.
        if (level.offset > data.size() || level.length > data.size() - level.offset)
            return std::nullopt;
        std::optional<Image> image = PVRTCDecoder::decode(
            texture.levelData(data, i), level.width, level.height, texture.bitsPerPixel, texture.hasAlpha);
        if (!image)
            return std::nullopt;
        images.push_back(std::move(image.value()));
    }
    return images;
}

} // namespace qz
