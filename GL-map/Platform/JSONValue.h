#pragma once

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace qz {

// Reading decoded JSON without trusting its shape: each helper gives the value when it has the
// expected kind and none otherwise, and `>>` chains them so that a lookup of a member of a member
// stays one expression.

// A value inside a decoded document, not copied.
using JSONReference = std::reference_wrapper<const nlohmann::json>;

std::optional<std::string> JSONString(const nlohmann::json &object);
// Any JSON number, integral or not.
std::optional<double> JSONScalar(const nlohmann::json &object);
// A JSON number that is exactly a 64-bit integer (3 and 3.0, not 3.5).
std::optional<std::int64_t> JSONInt(const nlohmann::json &object);
// The member `key` of a JSON object; none for other values or a missing member.
std::optional<JSONReference> JSONMember(const nlohmann::json &object, const std::string &key);
// Whether the text's arrays and objects nest deeper than `maxDepth`: checked before parsing
// outside input, so that a hostile document cannot choose how deep the parser goes.
bool JSONNestsDeeperThan(std::string_view text, int maxDepth);
// Walks the text's brackets and commas outside strings, each with its index and the nesting depth
// after it, until `visit` returns false.
void forEachJSONStructuralCharacter(std::string_view text,
                                    const std::function<bool(std::size_t index, char c, int depth)> &visit);

namespace detail {
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
} // namespace detail

// None when `value` is none, otherwise `f(*value)`, which gives an optional itself.
template <typename T, typename F>
requires std::invocable<F, const T &> &&
    detail::IsOptional<std::invoke_result_t<F, const T &>>::value std::invoke_result_t<F, const T &>
operator>>(const std::optional<T> &value, F &&f) {
    if (!value)
        return std::nullopt;
    return std::invoke(std::forward<F>(f), *value);
}

} // namespace qz
