#pragma once

#include "Platform/Image/Image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz {

// Writes RGBA8 images as files for snapshots, tests and tools. The bytes are written as given
// (straight alpha); an encoder that fails or gets an inconsistent image returns empty data.
class ImageEncoder {
public:
    static bool writePNG(const Image &image, const std::string &path);
    static std::vector<uint8_t> encodePNG(const Image &image);
    // Fast: light compression with one cheap filter, for images made on demand (terrain tiles);
    // about a tenth larger and several times quicker than encodePNG.
    static std::vector<uint8_t> encodeFastPNG(const Image &image);
    // Alpha is dropped; quality 1...100.
    static std::vector<uint8_t> encodeJPEG(const Image &image, int quality);
    // A 6 x 7 x 6 colour cube; pixels with alpha below 128 become the transparent index.
    static std::vector<uint8_t> encodeGIF(const Image &image);
    // LZW-compressed RGBA with unassociated alpha.
    static std::vector<uint8_t> encodeTIFF(const Image &image);
};

} // namespace qz
