// Border files: any text reads as line strings, or as unreadable, without crashing.
#include "Geometry/GEOJSONHelper.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto boundaries =
        quorza::GEOJSONHelper::readBoundaries(std::string_view(reinterpret_cast<const char *>(data), size));
    if (boundaries.status == quorza::GEOJSONHelper::Boundaries::Status::unreadable &&
        boundaries.error.empty())
        __builtin_trap();
    return 0;
}
