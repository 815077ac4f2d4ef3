// The stand-in's readers of a receiver's output: any bytes as an aircraft.json and as BaseStation
// lines. Whatever they accept must carry a six-digit address.
#include "ReceiverMessages.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void checkAddress(const qz::ReceivedAircraft &aircraft) {
    if (aircraft.hex.size() != 6 || aircraft.callsign.size() > 16)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    if (auto aircraft = qz::ReceiverMessages::parseAircraftJSON(text))
        for (const auto &one : *aircraft)
            checkAddress(one);
    while (!text.empty()) {
        auto end = text.find('\n');
        if (auto message = qz::ReceiverMessages::parseSBSLine(text.substr(0, end)))
            checkAddress(*message);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return 0;
}
