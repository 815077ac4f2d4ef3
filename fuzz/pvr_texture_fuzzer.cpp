// PVR files: header parsing, the level split and PVRTC decoding of every level.
#include "Platform/Image/PVRTCDecoder.h"
#include "Platform/Image/PVRTexture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    std::optional<qz::PVRTexture> texture = qz::PVRTexture::parse(bytes);
    if (!texture)
        return 0;
    std::optional<std::vector<qz::Image>> levels = qz::PVRTCDecoder::decodeLevels(*texture, bytes);
    if (!levels || levels->size() != texture->levels.size())
        __builtin_trap();
    return 0;
}
