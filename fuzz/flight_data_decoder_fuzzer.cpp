// The program's readers of flight-data replies: any bytes as a positions, metadata and flight-path
// reply. Whatever they accept must hold only usable values.
#include "FlightDataDecoder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const quorza::FlightDataDecoder::Bytes body(data, size);
    if (auto records = quorza::FlightDataDecoder::positions(body))
        for (const auto &record : *records)
            if (!quorza::FlightDataDecoder::isPlace(record.lat, record.lon) ||
                !std::isfinite(record.altitude) || !std::isfinite(record.speed) ||
                !std::isfinite(record.heading) || !std::isfinite(record.mtime))
                std::abort();
    if (auto metadata = quorza::FlightDataDecoder::metadata(body); metadata && !metadata->is_object())
        std::abort();
    if (auto points = quorza::FlightDataDecoder::flightPath(body))
        for (const auto &point : *points)
            if (point.coordinate.height() < 0 || !std::isfinite(point.ts))
                std::abort();
    return 0;
}
