/*
 * Extracts position fixes from the text of a GPS log. Each line passes through the same steps:
 * checksum test, split at commas, choice of parser by sentence type, then conversion of the fields
 * to degrees and metric units. A failure in a step that the position depends on gives no fix for
 * that line, while a bad altitude, speed or course only leaves that value empty. The fields are
 * views into the caller's text, so nothing is copied until the numbers are read.
 */
#include "Platform/Location/NMEA.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace qz {

namespace {

// A knot is 1852 metres per hour, so 10 knots become about 5.14 metres per second.
constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;

// The text between "$" and "*" when the two hex digits after "*" are the XOR of its bytes.
std::optional<std::string_view> checkedBody(std::string_view sentence) {
    // The log is split at '\n' alone, so lines ending in "\r\n" arrive here with the '\r' still
    // attached.
    while (!sentence.empty() &&
           (sentence.back() == '\r' || sentence.back() == '\n' || sentence.back() == ' '))
        sentence.remove_suffix(1);
    const std::size_t star = sentence.rfind('*');
    // The size test demands exactly two characters after the star.
    if (sentence.empty() || sentence.front() != '$' || star == std::string_view::npos ||
        sentence.size() != star + 3)
        return std::nullopt;
    unsigned checksum = 0;
    const char *digits = sentence.data() + star + 1;
    const auto [end, error] = std::from_chars(digits, digits + 2, checksum, 16);
    if (error != std::errc() || end != digits + 2)
        return std::nullopt;
    const std::string_view body = sentence.substr(1, star - 1);
    std::uint8_t sum = 0;
    // For example, the body "AB" gives 0x41 ^ 0x42 = 0x03, so "$AB*03" passes.
    for (char c : body)
        sum ^= std::uint8_t(c);
    if (sum != checksum)
        return std::nullopt;
    return body;
}

// Empty fields are kept so that later ones hold their index: "A,,B" gives three fields. There is
// at least one field even for an empty body, which parseSentence relies on when it reads the
// first.
std::vector<std::string_view> splitFields(std::string_view body) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = body.find(',');
        fields.push_back(body.substr(0, comma));
        if (comma == std::string_view::npos)
            return fields;
        body.remove_prefix(comma + 1);
    }
}

// A plain unsigned decimal: digits with an optional fraction, nothing else.
std::optional<double> number(std::string_view field) {
    // from_chars would accept a minus sign by itself, so it is refused here; signedNumber() strips
    // a single one first, which makes "-5" valid there and "--5" not.
    if (field.empty() || field.front() == '-' || field.front() == '+')
        return std::nullopt;
    double value = 0;
    const auto [end, error] =
        std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Altitudes may lie below sea level.
std::optional<double> signedNumber(std::string_view field) {
    const bool negative = field.starts_with('-');
    const auto value = number(negative ? field.substr(1) : field);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

// "ddmm.mmmm" or "dddmm.mmmm" with its hemisphere letter, to signed degrees within the limit.
std::optional<double> coordinate(std::string_view field, std::string_view hemisphere, char positive,
                                 char negative, double limit) {
    const auto value = number(field);
    if (!value || hemisphere.size() != 1 || (hemisphere[0] != positive && hemisphere[0] != negative))
        return std::nullopt;
    // Degrees are the digits above the last two before the point: 4807.038 splits into 48 degrees
    // and 7.038 minutes, giving 48.1173, or -48.1173 in the negative hemisphere.
    const double degrees = std::floor(*value / 100);
    const double minutes = *value - degrees * 100;
    const double result = degrees + minutes / 60;
    // Minutes of 60 or more mean a garbled field, so 4860.0 is refused rather than read as 49
    // degrees.
    if (minutes >= 60 || result > limit)
        return std::nullopt;
    return hemisphere[0] == negative ? -result : result;
}

// Reads four fields in a row starting at latitudeField, without a bounds check: callers must have
// tested the field count first.
std::optional<NMEAFix> position(const std::vector<std::string_view> &fields, std::size_t latitudeField) {
    const auto latitude = coordinate(fields[latitudeField], fields[latitudeField + 1], 'N', 'S', 90);
    const auto longitude = coordinate(fields[latitudeField + 2], fields[latitudeField + 3], 'E', 'W', 180);
    if (!latitude || !longitude)
        return std::nullopt;
    NMEAFix fix;
    fix.latitude = *latitude;
    fix.longitude = *longitude;
    return fix;
}

// $--GGA,time,lat,N,lon,E,quality,satellites,hdop,altitude,M,...
std::optional<NMEAFix> parseGGA(const std::vector<std::string_view> &fields) {
    // Eleven fields are needed to reach the altitude unit at index 10.
    if (fields.size() < 11 || fields[6].empty() || fields[6] == "0")
        return std::nullopt;
    auto fix = position(fields, 2);
    // The altitude is taken only when its unit is metres; otherwise the fix keeps its position
    // without one.
    if (fix && fields[10] == "M")
        fix->altitude = signedNumber(fields[9]);
    return fix;
}

// $--RMC,time,status,lat,N,lon,E,knots,course,date,...
std::optional<NMEAFix> parseRMC(const std::vector<std::string_view> &fields) {
    if (fields.size() < 10 || fields[2] != "A")
        return std::nullopt;
    auto fix = position(fields, 3);
    if (!fix)
        return std::nullopt;
    // Speed and course are optional, and an empty or malformed field does not cost the position. A
    // course of 360 or more is left out, so a stored one lies in [0, 360).
    if (const auto knots = number(fields[7]))
        fix->speed = *knots * kMetresPerSecondPerKnot;
    if (const auto course = number(fields[8]); course && *course < 360)
        fix->course = course;
    return fix;
}

} // namespace

std::optional<NMEAFix> NMEA::parseSentence(std::string_view sentence) {
    const auto body = checkedBody(sentence);
    if (!body)
        return std::nullopt;
    const auto fields = splitFields(*body);
    // Address field: a two-letter talker and the sentence type.
    if (fields[0].size() != 5)
        return std::nullopt;
    const std::string_view type = fields[0].substr(2);
    if (type == "GGA")
        return parseGGA(fields);
    if (type == "RMC")
        return parseRMC(fields);
    return std::nullopt;
}

std::vector<NMEAFix> NMEA::parseLog(std::string_view text) {
    std::vector<NMEAFix> fixes;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        // At the last line, without a newline, the npos length takes all the remaining text, and
        // the removal below then empties it and ends the loop.
        if (auto fix = parseSentence(text.substr(0, newline)))
            fixes.push_back(*fix);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
    return fixes;
}

} // namespace qz
