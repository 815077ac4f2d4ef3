#pragma once

#include "Platform/Image/Image.h"

#include <cstdint>
#include <vector>

namespace qz {

// A simple PVRTC1 compressor for fixtures and resources. Colours A and B of each block start at the
// two ends of the main axis of the colours the block reaches, then a few rounds alternate the best
// modulation per pixel with least-squares colours per block; the last modulation is chosen against
// the decoder's own output. The blocks use the plain modes only (mode bit clear: four weights at
// 4 bpp, one bit per pixel at 2 bpp). Quality is modest, the output is valid PVRTC1.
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
