#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace qz {

// One position report from a GPS log.
struct NMEAFix {
    double latitude = 0, longitude = 0; // degrees, north and east positive
    std::optional<double> altitude;     // metres above mean sea level (GGA)
    std::optional<double> speed;        // metres per second over ground (RMC)
    std::optional<double> course;       // degrees from true north (RMC)

    bool operator==(const NMEAFix &) const = default;
};

// Reads GGA and RMC sentences of any talker ($GPGGA, $GNRMC, ...). A sentence must carry a valid
// checksum; sentences without a fix (GGA quality 0, RMC status V), of other types, truncated or
// garbled give none.
class NMEA {
public:
    static std::optional<NMEAFix> parseSentence(std::string_view sentence);
    // Every fix of a log, in order; bad lines are skipped.
    static std::vector<NMEAFix> parseLog(std::string_view text);
};

} // namespace qz
