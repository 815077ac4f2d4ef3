/*
 * Turns text from an ADS-B receiver into ReceivedAircraft records, either a whole JSON document at
 * once or one BaseStation line at a time. Both paths first normalize the address, because a record
 * without one is dropped, then fill whatever fields are present and leave the others empty.
 * Strings go through one filter that limits their characters and length, and nothing is remembered
 * between calls.
 */
#include "ReceiverMessages.h"

#include "Platform/JSONValue.h"
#include "Support/TextNumber.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qz {

namespace {

constexpr int MAX_NESTING = 32;

std::optional<std::string> validHex(std::string_view text) {
    // A leading "~" marks a non-ICAO address (TIS-B); it still names one target.
    if (!text.empty() && text.front() == '~')
        text.remove_prefix(1);
    // Exactly six hex digits must remain, and they are lower-cased, so "~4CA2B1" and "4ca2b1" give
    // the same key. The casts to unsigned char are needed because the ctype functions are
    // undefined for negative values.
    if (text.size() != 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit((unsigned char)c); }))
        return std::nullopt;
    std::string hex(text);
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](char c) { return char(std::tolower((unsigned char)c)); });
    return hex;
}

std::optional<double> finiteNumber(const nlohmann::json &object, const char *key) {
    auto value = JSONMember(object, key) >> [](const nlohmann::json &v) {
        return JSONScalar(v);
    };
    // Infinity and NaN count as absent.
    return value && std::isfinite(*value) ? value : std::nullopt;
}

std::string textMember(const nlohmann::json &object, const char *key) {
    return ReceiverMessages::cleanText(
        (JSONMember(object, key) >> [](const nlohmann::json &v) { return JSONString(v); }).value_or(""));
}

template <typename... Keys>
std::optional<double> firstNumber(const nlohmann::json &object, Keys... keys) {
    // The comma fold runs left to right and keeps the first key that yields a number; later keys
    // are then not looked up.
    std::optional<double> found;
    ((found = found ? found : finiteNumber(object, keys)), ...);
    return found;
}

// BaseStation pads some fields with spaces.
std::optional<double> field(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return parseNumber<double>(text);
}

} // namespace

std::string ReceiverMessages::cleanText(std::string_view text) {
    // "BAW 12_" becomes "BAW12". The cut to 16 characters comes after the filter, so dropped
    // characters do not use up the limit.
    std::string clean;
    for (char c : text)
        if (std::isalnum((unsigned char)c) || c == '-')
            clean.push_back(c);
    return clean.substr(0, 16);
}

std::optional<std::vector<ReceivedAircraft>> ReceiverMessages::parseAircraftJSON(std::string_view text) {
    // Checked on the raw text, so a document nested too deeply is refused before the parser builds
    // it.
    if (JSONNestsDeeperThan(text, MAX_NESTING))
        return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value instead of a throw.
    auto document = nlohmann::json::parse(text, nullptr, false);
    auto list = JSONMember(document, "aircraft");
    if (!list || !list->get().is_array())
        return std::nullopt;
    std::vector<ReceivedAircraft> result;
    for (const auto &entry : list->get()) {
        auto hex = JSONMember(entry, "hex") >> [](const nlohmann::json &v) {
            return JSONString(v);
        };
        auto address = hex ? validHex(*hex) : std::nullopt;
        // One bad entry is skipped and does not cost the rest of the list.
        if (!address)
            continue;
        ReceivedAircraft aircraft;
        aircraft.hex = *address;
        aircraft.latitude = finiteNumber(entry, "lat");
        aircraft.longitude = finiteNumber(entry, "lon");
        // readsb says "ground" in place of a barometric altitude on the ground.
        auto baro = JSONMember(entry, "alt_baro");
        aircraft.onGround = baro && baro->get() == "ground";
        // On the ground the altitude becomes 0 rather than absent, because ReceiverTraffic leaves
        // out aircraft without one. In the air barometric altitude wins over geometric.
        aircraft.altitudeFeet =
            aircraft.onGround ? std::optional(0.0) : firstNumber(entry, "alt_baro", "alt_geom", "altitude");
        aircraft.speedKnots = firstNumber(entry, "gs", "speed");
        aircraft.track = firstNumber(entry, "track", "true_heading", "mag_heading");
        aircraft.verticalRate = firstNumber(entry, "baro_rate", "geom_rate", "vert_rate");
        aircraft.positionAge = finiteNumber(entry, "seen_pos");
        aircraft.callsign = textMember(entry, "flight");
        aircraft.registration = textMember(entry, "r");
        aircraft.type = textMember(entry, "t");
        aircraft.category = textMember(entry, "category");
        aircraft.squawk = textMember(entry, "squawk");
        result.push_back(std::move(aircraft));
    }
    return result;
}

std::optional<ReceivedAircraft> ReceiverMessages::parseSBSLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    std::vector<std::string_view> fields;
    // Empty fields are kept so that positions stay fixed: "MSG,3,,,4CA2B1" gives five fields with
    // the address at index 4. Splitting stops at 33 fields, which bounds the work on a line of
    // commas.
    for (std::size_t start = 0;;) {
        auto comma = line.find(',', start);
        fields.push_back(
            line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos || fields.size() > 32)
            break;
        start = comma + 1;
    }
    if (fields.size() < 5 || fields[0] != "MSG")
        return std::nullopt;
    auto address = validHex(fields[4]);
    if (!address)
        return std::nullopt;
    // A line may end early; a field past its end reads as empty instead of out of range.
    auto at = [&](std::size_t index) {
        return index < fields.size() ? fields[index] : std::string_view();
    };
    ReceivedAircraft aircraft;
    aircraft.hex = *address;
    aircraft.callsign = cleanText(at(10));
    aircraft.altitudeFeet = field(at(11));
    aircraft.speedKnots = field(at(12));
    aircraft.track = field(at(13));
    aircraft.latitude = field(at(14));
    aircraft.longitude = field(at(15));
    aircraft.verticalRate = field(at(16));
    aircraft.squawk = cleanText(at(17));
    aircraft.onGround = at(21) == "-1" || at(21) == "1";
    return aircraft;
}

int ReceiverMessages::modelForCategory(std::string_view category) {
    struct Entry {
        std::string_view category;
        int model;
    };
    // Light: a single piston; small: business jets; large and high-vortex large: narrow-bodies;
    // heavy: wide-bodies; high performance: fast jets; rotorcraft: helicopters; gliders,
    // balloons, ultralights and drones as light aircraft.
    static constexpr Entry TABLE[] = {{"A1", 6}, {"A2", 5}, {"A3", 3}, {"A4", 3}, {"A5", 1}, {"A6", 5},
                                      {"A7", 7}, {"B1", 6}, {"B2", 6}, {"B3", 6}, {"B4", 6}, {"B6", 6}};
    for (const auto &entry : TABLE)
        if (entry.category == category)
            return entry.model;
    // Reached for an empty category too, and for codes missing from the table such as "B7".
    return 3;
}

} // namespace qz
