// Image file data from tile servers and resources: must never crash the decoder.
#include "Platform/Image/ImageDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    std::optional<qz::Image> image = qz::ImageDecoder::decode(bytes, size % 2 == 1);
    if (image && image->pixels.size() != std::size_t(image->width) * std::size_t(image->height) * 4)
        __builtin_trap();
    return 0;
}
