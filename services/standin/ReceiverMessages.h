#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// What one message or record of an ADS-B receiver says about one aircraft; absent fields were
// not in it.
struct ReceivedAircraft {
    // ICAO address, six lower-case hex digits.
    std::string hex;
    std::optional<double> latitude, longitude, altitudeFeet, speedKnots, track, verticalRate;
    // Seconds since the position was received, when the receiver says.
    std::optional<double> positionAge;
    std::string callsign, registration, type, category, squawk;
    bool onGround = false;
};

// The two formats receivers publish: the aircraft.json of readsb and dump1090, and the
// BaseStation CSV lines of port 30003.
class ReceiverMessages {
public:
    // Every aircraft with a valid address; none when the text is not such a document.
    static std::optional<std::vector<ReceivedAircraft>> parseAircraftJSON(std::string_view text);
    // A MSG line with a valid address; none for any other line.
    static std::optional<ReceivedAircraft> parseSBSLine(std::string_view line);
    // ADS-B emitter category ("A3") to model code 1 to 9; 3 when unknown.
    static int modelForCategory(std::string_view category);
    // Callsign as received, less padding; anything but letters, digits and "-" is dropped.
    static std::string cleanText(std::string_view text);
};

} // namespace qz
