#pragma once

#include "Platform/Image/Image.h"

#include <cstdint>
#include <optional>
#include <span>

namespace qz::models {

// SGI (.rgb) images, verbatim or run-length encoded, 8 bits per channel, 1 to 4 channels, to RGBA8
// with the top row first. Anything malformed gives none.
class SGIImageReader {
public:
    static std::optional<Image> decode(std::span<const uint8_t> data);
};

} // namespace qz::models
