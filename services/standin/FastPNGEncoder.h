#pragma once

#include "Platform/Image/Image.h"

#include <cstdint>
#include <vector>

namespace qz {

// RGBA8 to PNG for tiles made on request: zlib's fastest level and the Sub filter. On terrain-RGB,
// whose low byte is noise to zlib, the default settings take about eight times as long for files
// a tenth smaller. Empty on failure.
class FastPNGEncoder {
public:
    static std::vector<uint8_t> encode(const Image &image);
};

} // namespace qz
