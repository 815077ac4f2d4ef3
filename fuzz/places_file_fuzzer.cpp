// The geocoder's places file: any bytes read as a database or as nothing, and a database that was
// read answers lookups, without crashing.
#include "Platform/Location/PlaceDatabase.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto places = qz::PlaceDatabase::read(std::string(reinterpret_cast<const char *>(data), size));
    if (places) {
        places->forwardGeocode("a");
        places->forwardGeocode("zu, sw");
        places->reverseGeocode(qz::LatLon(47, 8));
    }
    return 0;
}
