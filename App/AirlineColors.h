#pragma once

#include "Math/Vector3.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qz {
class Bundle;
}

namespace quorza {

// The airlines' colours by ICAO code, read from the "airlineColors" resource: aircraft are tinted
// in the colour of the airline their callsign names.
class AirlineColors {
public:
    // The JSON object {"ICAO": [red, green, blue], ...} with values 0 to 255. An entry with fewer
    // than three integers is left out; text that is no such object gives an empty table.
    static AirlineColors parse(std::string_view text);
    // "airlineColors.json" of the bundle; an empty table when it is missing or unreadable.
    static AirlineColors load(const qz::Bundle &bundle);

    // The airline code of a callsign: its first run of three letters, either case, as written.
    static std::optional<std::string> airlineCode(std::string_view callsign);

    // The tint of an airline, each channel 0 to 1.
    std::optional<qz::Vector3> tint(const std::string &icao) const;
    std::size_t size() const { return colors_.size(); }

private:
    std::unordered_map<std::string, std::array<int, 3>> colors_;
};

} // namespace quorza
