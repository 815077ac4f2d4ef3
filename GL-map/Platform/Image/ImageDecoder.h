#pragma once

#include "Platform/Image/Image.h"

#include <cstdint>
#include <optional>
#include <span>

namespace qz {

// PNG, JPEG, GIF (first frame), TIFF and WebP data to premultiplied RGBA8. The format is chosen by the
// first byte only; whatever fails to decode as that format gives none, never an exception.
class ImageDecoder {
public:
    // flipVertically puts the image's bottom row first.
    static std::optional<Image> decode(std::span<const uint8_t> data, bool flipVertically);

    // Whether the first byte selects an image format (0x89 PNG, 0xFF JPEG, 'G' GIF, 'I'/'M' TIFF,
    // 'R' WebP when "RIFF....WEBP" follows);
    // textures send everything else down the PVR path.
    static bool isImageData(std::span<const uint8_t> data);
};

} // namespace qz
