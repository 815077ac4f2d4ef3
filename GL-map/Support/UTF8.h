#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace qz {

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.

// The scalar that starts at byte `i`, moving `i` past it; an invalid sequence gives none and moves
// `i` on by one byte.
std::optional<char32_t> nextUTF8Scalar(std::string_view text, std::size_t &i);
bool isValidUTF8(std::string_view text);

} // namespace qz
