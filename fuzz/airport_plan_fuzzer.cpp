// Airport plan files from the program's resources: any bytes decode to a plan or to an error.
#include "Geometry/OSMVectorDataHelper.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string error;
    const auto geometries = quorza::OSMVectorDataHelper::decodePlan(
        std::string_view(reinterpret_cast<const char *>(data), size), error);
    if (!geometries && error.empty())
        __builtin_trap();
    return 0;
}
