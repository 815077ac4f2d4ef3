/*
 * Typed access to parsed JSON values that gives none on a mismatch instead of throwing, and a
 * scanner for brackets and commas in raw JSON text. The nesting check runs on that scanner, so it
 * needs no parsed tree and can be applied before parsing.
 */
#include "Platform/JSONValue.h"

#include <cmath>
#include <cstdint>

namespace qz {

std::optional<std::string> JSONString(const nlohmann::json &object) {
    if (!object.is_string())
        return std::nullopt;
    return object.get<std::string>();
}

std::optional<double> JSONScalar(const nlohmann::json &object) {
    if (!object.is_number())
        return std::nullopt;
    return object.get<double>();
}

std::optional<std::int64_t> JSONInt(const nlohmann::json &object) {
    // Tested first because is_number_integer also holds for unsigned values, and reading one above
    // INT64_MAX as signed would wrap.
    if (object.is_number_unsigned()) {
        const auto value = object.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (object.is_number_integer())
        return object.get<std::int64_t>();
    if (!object.is_number_float())
        return std::nullopt;
    // Whole floats count as integers: 3.0 gives 3 and 3.5 gives none. The range is checked before
    // the cast, which is undefined for values that do not fit.
    const double value = object.get<double>();
    // 2^63 is the first double past the largest int64.
    if (!std::isfinite(value) || value != std::trunc(value) || value < -0x1p63 || value >= 0x1p63)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<JSONReference> JSONMember(const nlohmann::json &object, const std::string &key) {
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    // Refers to the value inside the object, so the object must outlive it. A member holding null
    // is still found.
    return std::cref(*found);
}

bool JSONNestsDeeperThan(std::string_view text, int maxDepth) {
    bool deeper = false;
    // Stops at the first bracket that is too deep: with a limit of 1, "[[1]]" ends at its second
    // character.
    forEachJSONStructuralCharacter(text, [&](std::size_t, char, int depth) {
        deeper = depth > maxDepth;
        return !deeper;
    });
    return deeper;
}

void forEachJSONStructuralCharacter(std::string_view text,
                                    const std::function<bool(std::size_t index, char c, int depth)> &visit) {
    // An opening bracket is reported with the depth inside it and a closing one with the depth
    // outside: "[1,2]" visits depths 1, 1 and 0. Brackets are not matched by kind, and unbalanced
    // text can take the depth below zero.
    int depth = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the character after a backslash, so an escaped quote does not end the string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c == '[' || c == '{')
            ++depth;
        else if (c == ']' || c == '}')
            --depth;
        else if (c != ',')
            continue;
        if (!visit(i, c, depth))
            return;
    }
}

} // namespace qz
