/*
 * Turns a JSON colour table into a lookup from airline code to tint. Malformed input costs only
 * the entries concerned, or yields an empty table, and raises no parse exception. A caller takes
 * the code out of a callsign first and then asks for its tint; both steps can come back empty.
 */
#include "AirlineColors.h"

#include "Platform/Bundle.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace quorza {

namespace {
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
} // namespace

AirlineColors AirlineColors::parse(std::string_view text) {
    AirlineColors table;
    // With exceptions turned off, a syntax error gives a discarded value, which fails the object
    // test below.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object())
        return table;
    for (const auto &[icao, value] : document.items()) {
        if (!value.is_array() || value.size() < 3)
            continue;
        std::array<int, 3> rgb{};
        bool valid = true;
        for (std::size_t i = 0; i < 3 && valid; ++i) {
            valid = value[i].is_number_integer();
            // Out-of-range integers are clamped, so 300 becomes 255 and -5 becomes 0. A value
            // written as 12.0 is not an integer and drops the whole entry.
            if (valid)
                rgb[i] = int(std::clamp<std::int64_t>(value[i].get<std::int64_t>(), 0, 255));
        }
        if (valid)
            table.colors_[icao] = rgb;
    }
    return table;
}

AirlineColors AirlineColors::load(const qz::Bundle &bundle) {
    const auto path = bundle.url("airlineColors", "json");
    if (!path)
        return {};
    std::ifstream file(*path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return parse(text.str());
}

std::optional<std::string> AirlineColors::airlineCode(std::string_view callsign) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < callsign.size(); ++i) {
        // Anything but an ASCII letter restarts the count. In "N12ABCD" the run reaches 3 at index
        // 5, so the result is the three characters from index 3, "ABC".
        run = isLetter(callsign[i]) ? run + 1 : 0;
        if (run == 3)
            return std::string(callsign.substr(i - 2, 3));
    }
    return std::nullopt;
}

std::optional<qz::Vector3> AirlineColors::tint(const std::string &icao) const {
    // The match is case-sensitive, and airlineCode() does not change case.
    const auto entry = colors_.find(icao);
    if (entry == colors_.end())
        return std::nullopt;
    const auto &[r, g, b] = entry->second;
    return qz::Vector3(r / 255.0, g / 255.0, b / 255.0);
}

} // namespace quorza
