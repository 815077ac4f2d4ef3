/*
 * Decodes UTF-8 one scalar at a time, and validates a text by decoding it to its end. The caller
 * must pass an index below the text's size.
 */
#include "Support/UTF8.h"

#include <cstdint>

namespace qz {

std::optional<char32_t> nextUTF8Scalar(std::string_view text, std::size_t &i) {
    const auto lead = std::uint8_t(text[i++]);
    int extra = 0;
    char32_t scalar = 0, minimum = 0;
    if (lead < 0x80)
        return lead;
    if ((lead & 0xE0) == 0xC0)
        extra = 1, scalar = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2, scalar = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3, scalar = lead & 0x07, minimum = 0x10000;
    else
        return std::nullopt;
    // The index is already past the lead byte, so each failure from here on leaves it moved by
    // exactly one.
    if (text.size() - i < std::size_t(extra))
        return std::nullopt;
    for (int k = 0; k < extra; ++k) {
        const auto next = std::uint8_t(text[i + std::size_t(k)]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        scalar = (scalar << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach.
    if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
        return std::nullopt;
    i += std::size_t(extra);
    return scalar;
}

bool isValidUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size())
        if (!nextUTF8Scalar(text, i))
            return false;
    return true;
}

} // namespace qz
