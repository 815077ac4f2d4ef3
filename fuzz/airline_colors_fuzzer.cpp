// The airline colours resource: any text reads as a table or as an empty one, every tint is a
// colour, and the callsign reader takes any text.
#include "AirlineColors.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto colors = quorza::AirlineColors::parse(text);
    for (const char *icao : {"RYR", "DLH", "", "A"})
        if (auto tint = colors.tint(icao))
            for (double channel : {tint->x, tint->y, tint->z})
                if (!(channel >= 0 && channel <= 1))
                    __builtin_trap();
    if (auto code = quorza::AirlineColors::airlineCode(text); code && code->size() != 3)
        __builtin_trap();
    return 0;
}
