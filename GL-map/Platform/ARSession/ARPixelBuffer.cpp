/*
 * Converts between packed RGB and a two-plane image: one brightness byte per pixel, plus a
 * half-size plane of interleaved Cb and Cr bytes. fromRGB() averages the colour of each 2 x 2
 * block, and toRGB() gives that average back to every pixel of the block, so fine colour detail is
 * lost on a round trip. Both use full-range values with chroma centred on 128, and return an empty
 * result for input whose sizes do not fit.
 */
#include "Platform/ARSession/ARPixelBuffer.h"

#include <algorithm>
#include <cmath>

namespace qz {

namespace {

std::uint8_t toByte(double value) {
    // Rounds before clamping, so 255.5 ends as 255 and small negative results become 0 instead of
    // wrapping round.
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

ARPixelBuffer ARPixelBuffer::fromRGB(std::span<const std::uint8_t> pixels, int width, int height,
                                     std::size_t bytesPerRow, bool bgr) {
    // The last row may lack its padding: a 2 x 2 image with 8 bytes per row needs 8 + 6 = 14
    // bytes.
    if (width < 1 || height < 1 || bytesPerRow < static_cast<std::size_t>(width) * 3 ||
        pixels.size() < bytesPerRow * (height - 1) + static_cast<std::size_t>(width) * 3) {
        return {};
    }
    const int r = bgr ? 2 : 0;
    const int b = bgr ? 0 : 2;
    ARPixelPlane luma{width, height, 1, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
    // Rounded up so that an odd last column or row still gets a chroma sample; a width of 5 gives
    // 3.
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    std::vector<double> cb(static_cast<std::size_t>(chromaWidth) * chromaHeight);
    std::vector<double> cr(cb.size());
    std::vector<int> count(cb.size());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *row = pixels.data() + bytesPerRow * y;
        for (int x = 0; x < width; ++x) {
            const double red = row[x * 3 + r];
            const double green = row[x * 3 + 1];
            const double blue = row[x * 3 + b];
            const double lumaValue = 0.299 * red + 0.587 * green + 0.114 * blue;
            luma.bytes[static_cast<std::size_t>(y) * width + x] = toByte(lumaValue);
            const std::size_t c = static_cast<std::size_t>(y / 2) * chromaWidth + x / 2;
            // The divisors scale both differences to about -127.5...127.5, which fits a byte once
            // 128 is added.
            cb[c] += (blue - lumaValue) / 1.772;
            cr[c] += (red - lumaValue) / 1.402;
            // Blocks on an odd edge hold only one or two pixels, so the average needs the real
            // count; it is at least 1 for every block.
            ++count[c];
        }
    }
    ARPixelPlane chroma{chromaWidth, chromaHeight, 2, std::vector<std::uint8_t>(cb.size() * 2)};
    for (std::size_t c = 0; c < cb.size(); ++c) {
        // Pure red has a brightness of 76.245, so it is stored as 76 with Cb = 85 and Cr = 255,
        // the latter clamped from 255.5.
        chroma.bytes[c * 2] = toByte(128 + cb[c] / count[c]);
        chroma.bytes[c * 2 + 1] = toByte(128 + cr[c] / count[c]);
    }
    ARPixelBuffer buffer;
    buffer.planes.push_back(std::move(luma));
    buffer.planes.push_back(std::move(chroma));
    return buffer;
}

std::vector<std::uint8_t> ARPixelBuffer::toRGB() const {
    if (planes.size() < 2) {
        return {};
    }
    const ARPixelPlane &luma = planes[0];
    const ARPixelPlane &chroma = planes[1];
    // The dimensions must match the rounding in fromRGB(), and the byte counts are checked because
    // the loop indexes without bounds checks.
    if (luma.channels != 1 || chroma.channels != 2 || luma.width < 1 || luma.height < 1 ||
        chroma.width != (luma.width + 1) / 2 || chroma.height != (luma.height + 1) / 2 ||
        luma.bytes.size() < luma.bytesPerRow() * luma.height ||
        chroma.bytes.size() < chroma.bytesPerRow() * chroma.height) {
        return {};
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(luma.width) * luma.height * 3);
    for (int y = 0; y < luma.height; ++y) {
        for (int x = 0; x < luma.width; ++x) {
            const double lumaValue = luma.bytes[static_cast<std::size_t>(y) * luma.width + x];
            // Doubled because each chroma sample takes two bytes, Cb first.
            const std::size_t c = (static_cast<std::size_t>(y / 2) * chroma.width + x / 2) * 2;
            const double cb = chroma.bytes[c] - 128.0;
            const double cr = chroma.bytes[c + 1] - 128.0;
            std::uint8_t *pixel = &rgb[(static_cast<std::size_t>(y) * luma.width + x) * 3];
            pixel[0] = toByte(lumaValue + 1.402 * cr);
            // Green is what remains of the brightness once red and blue are known; its factors
            // follow from the weights in fromRGB(), e.g. 0.114 * 1.772 / 0.587 = 0.344136. The
            // stored red (76, 85, 255) comes back as (254, 0, 0).
            pixel[1] = toByte(lumaValue - 0.344136 * cb - 0.714136 * cr);
            pixel[2] = toByte(lumaValue + 1.772 * cb);
        }
    }
    return rgb;
}

} // namespace qz
