// NMEA logs: checksums, field splitting and coordinate reading of every line.
#include "Platform/Location/NMEA.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    for (const auto &fix : qz::NMEA::parseLog(std::string_view(reinterpret_cast<const char *>(data), size)))
        if (!(std::abs(fix.latitude) <= 90) || !(std::abs(fix.longitude) <= 180))
            __builtin_trap();
    return 0;
}
