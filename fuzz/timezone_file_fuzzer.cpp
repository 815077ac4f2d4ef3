// The stand-in's reader of time-zone files: any bytes as a TZif file, then offsets at a few times.
#include "TimeZoneFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (auto zone = qz::TimeZoneFile::parse({data, size}))
        for (double time : {-1e12, 0.0, 1.8e9, 1e12})
            (void)zone->offsetAt(time);
    return 0;
}
