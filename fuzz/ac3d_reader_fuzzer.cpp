// AC3D text into the model converter's reader and triangulation.
#include "AC3DReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    qz::models::AC3DReader::Result result = qz::models::AC3DReader::parse(
        std::string_view(reinterpret_cast<const char *>(data), size), "fuzz.ac");
    if (result.model)
        qz::models::AC3DReader::triangulate(*result.model);
    return 0;
}
