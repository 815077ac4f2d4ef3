#pragma once

#include "Platform/Image/Image.h"

#include <cstdint>
#include <vector>

namespace qz {

// A simple PVRTC1 compressor for fixtures and resources: per block a low-pass colour pushed apart
// along the block's main axis of detail gives colours A and B, and each pixel takes the modulation
// that comes closest once the decoder has blended the neighbouring blocks. Quality is modest; the
// output is plain PVRTC1 with the modulation mode bit clear (4 weights at 4 bpp, 1 bit at 2 bpp).
class PVRTCEncoder {
public:
    // Morton-ordered blocks of one level; empty unless width and height are powers of two.
    static std::vector<uint8_t> encode(const Image &image, int bitsPerPixel);

    // A PVR v2 file: the header and level 0, or with mipmaps the full chain down to 1 x 1 (box filtered).
    // Empty for an unsupported size or bit count.
    static std::vector<uint8_t> encodePVR(const Image &image, int bitsPerPixel, bool mipmaps);

    // Half the size (minimum 1), averaging 2 x 2 pixels.
    static Image halfSize(const Image &image);
};

} // namespace qz
