/*
 * Finds numbers and matrices in calibration text by searching for their keys, without building a
 * document tree. parse looks at the first characters to tell YAML from XML and keeps the whole
 * text. matrix and number then ask section for the part belonging to a key, as a view into that
 * text, and numbers turns it into doubles. Damaged or unexpected content ends in an empty
 * optional, not an exception.
 */
#include "Platform/ARSession/CalibrationFile.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace qz {

namespace {

// Calibration matrices are 3 x 3 and a handful of distortion coefficients.
constexpr std::size_t MAX_VALUES = 64;

bool isSpace(char c) {
    // isspace is undefined for negative values other than EOF, which a plain char outside ASCII
    // can have.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Numbers separated by commas or white space; none when any token is no finite number.
std::optional<std::vector<double>> numbers(std::string_view text) {
    std::vector<double> values;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ',' || isSpace(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != ',' && !isSpace(text[end]))
            ++end;
        // Copied because strtod needs a terminating null, which a string_view does not promise.
        const std::string token(text.substr(i, end - i));
        char *parsed = nullptr;
        const double value = std::strtod(token.c_str(), &parsed);
        // The whole token must be consumed, so "1.5x" fails, as do an overflow to infinity and a
        // 65th value.
        if (parsed != token.c_str() + token.size() || !std::isfinite(value) || values.size() == MAX_VALUES)
            return std::nullopt;
        values.push_back(value);
        i = end;
    }
    return values;
}

std::optional<double> single(std::optional<std::string_view> text) {
    if (!text)
        return std::nullopt;
    const auto values = numbers(*text);
    // Blank text gives an empty list rather than none, so the count has to be checked before
    // front().
    return values && values->size() == 1 ? std::optional(values->front()) : std::nullopt;
}

} // namespace

std::optional<CalibrationFile> CalibrationFile::parse(std::string text) {
    // A view into text, so it must not be used once text has been moved from.
    const std::string_view start = trimmed(text);
    if (start.starts_with("%YAML"))
        return CalibrationFile(std::move(text), false);
    if (start.starts_with("<?xml") || start.starts_with("<opencv_storage"))
        return CalibrationFile(std::move(text), true);
    return std::nullopt;
}

std::optional<std::string_view> CalibrationFile::section(std::string_view within, std::string_view key,
                                                         bool topLevel) const {
    if (xml_) {
        const std::string open = "<" + std::string(key);
        for (std::size_t at = within.find(open); at != std::string_view::npos;
             at = within.find(open, at + 1)) {
            // The name has to end here, or "<rows" would also match a longer name beginning with
            // it. Attributes up to the '>' are skipped. topLevel plays no part in XML.
            const std::size_t after = at + open.size();
            if (after >= within.size() || !(within[after] == '>' || isSpace(within[after])))
                continue;
            const std::size_t contentStart = within.find('>', after);
            if (contentStart == std::string_view::npos)
                return std::nullopt;
            const std::size_t contentEnd = within.find("</" + std::string(key) + ">", contentStart);
            if (contentEnd == std::string_view::npos)
                return std::nullopt;
            return within.substr(contentStart + 1, contentEnd - contentStart - 1);
        }
        return std::nullopt;
    }
    // YAML: "key:" at the start of a line (top level) or after white space (a matrix's field).
    const std::string label = std::string(key) + ":";
    for (std::size_t at = within.find(label); at != std::string_view::npos; at = within.find(label, at + 1)) {
        const bool lineStart = at == 0 || within[at - 1] == '\n';
        if (topLevel ? !lineStart : !(at == 0 || isSpace(within[at - 1])))
            continue;
        std::size_t end = at + label.size();
        // A top-level value runs to the next line that starts with a key; a field's to its line's end,
        // or for a flow sequence to its closing bracket.
        if (topLevel) {
            // Indented and blank lines belong to the value. In "image_width: 640\nimage_height:
            // 480" the newline at 16 is followed by 'i', so the value is the four characters "
            // 640". With no further key it runs to the end of the text.
            for (end = within.find('\n', end); end != std::string_view::npos;
                 end = within.find('\n', end + 1))
                if (end + 1 < within.size() && !isSpace(within[end + 1]))
                    break;
        } else {
            // A bracketed list may span several lines. If its ']' is missing, the returned text
            // still holds the '[', which numbers rejects.
            const std::size_t bracket = within.find_first_not_of(" \t", end);
            end = bracket != std::string_view::npos && within[bracket] == '[' ? within.find(']', bracket)
                                                                              : within.find('\n', end);
            if (end != std::string_view::npos && within[end] == ']')
                return within.substr(bracket + 1, end - bracket - 1);
        }
        const std::size_t from = at + label.size();
        return within.substr(from, (end == std::string_view::npos ? within.size() : end) - from);
    }
    return std::nullopt;
}

std::optional<CalibrationFile::Matrix> CalibrationFile::matrix(std::string_view key) const {
    const auto body = section(text_, key, true);
    if (!body)
        return std::nullopt;
    const auto rows = single(section(*body, "rows", false));
    const auto cols = single(section(*body, "cols", false));
    const auto dataText = section(*body, "data", false);
    // The range is checked before the conversion to int below, which is undefined for values that
    // do not fit. At most 8 x 8 = 64 values matches MAX_VALUES.
    if (!rows || !cols || !dataText || !(*rows >= 1 && *rows <= 8) || !(*cols >= 1 && *cols <= 8))
        return std::nullopt;
    auto data = numbers(*dataText);
    Matrix matrix{int(*rows), int(*cols), {}};
    // Comparing back with the doubles refuses fractions: 2.5 rows become 2, which differs. A 3 x 3
    // matrix needs exactly nine values.
    if (!data || double(matrix.rows) != *rows || double(matrix.cols) != *cols ||
        data->size() != std::size_t(matrix.rows * matrix.cols))
        return std::nullopt;
    matrix.data = std::move(*data);
    return matrix;
}

std::optional<double> CalibrationFile::number(std::string_view key) const {
    return single(section(text_, key, true));
}

} // namespace qz
