/*
 * Turns text into the form that searches compare, along two paths. Pure ASCII is lowered byte by
 * byte without ICU. Other text goes to UTF-16, is decomposed, loses its combining marks, is case
 * folded one code point at a time and returns to UTF-8. The marks can only be dropped after the
 * decomposition has split them from their letters.
 */
#include "Support/TextFolding.h"

#include <algorithm>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <vector>

namespace qz {

namespace {

constexpr UChar32 REPLACEMENT_CHARACTER = 0xFFFD;

bool isASCII(std::string_view text) {
    // Where char is signed, byte 0xC3 reads as -61 and would pass as ASCII without the cast.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::u16string toUTF16(std::string_view text) {
    // UTF-16 needs no more units than UTF-8 has bytes, so one pass fits.
    std::u16string result(text.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar *>(result.data()), int32_t(result.size()), &length,
                         text.data(), int32_t(text.size()), REPLACEMENT_CHARACTER, nullptr, &status);
    result.resize(U_SUCCESS(status) ? std::size_t(length) : 0);
    return result;
}

std::string toUTF8(const std::u16string &text) {
    // One UTF-16 unit takes at most three bytes; a surrogate pair takes four for its two units.
    std::string result(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(result.data(), int32_t(result.size()), &length,
                       reinterpret_cast<const UChar *>(text.data()), int32_t(text.size()),
                       REPLACEMENT_CHARACTER, nullptr, &status);
    result.resize(U_SUCCESS(status) ? std::size_t(length) : 0);
    return result;
}

// Canonical decomposition splits "ü" into "u" and a combining mark, which is then left out.
std::u16string decomposed(const std::u16string &text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status))
        return text;
    const auto source = reinterpret_cast<const UChar *>(text.data());
    const int32_t length = unorm2_normalize(nfd, source, int32_t(text.size()), nullptr, 0, &status);
    std::u16string result(std::size_t(std::max(length, 0)), u'\0');
    // The sizing call above reports a buffer overflow by design, and ICU functions do nothing when
    // handed a failed status.
    status = U_ZERO_ERROR;
    unorm2_normalize(nfd, source, int32_t(text.size()), reinterpret_cast<UChar *>(result.data()), length,
                     &status);
    return U_SUCCESS(status) ? result : text;
}

} // namespace

std::string foldedForSearch(std::string_view text) {
    if (isASCII(text)) {
        std::string result(text);
        std::transform(result.begin(), result.end(), result.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        return result;
    }
    const std::u16string source = decomposed(toUTF16(text));
    std::u16string folded;
    folded.reserve(source.size());
    for (std::size_t i = 0; i < source.size();) {
        UChar32 c;
        U16_NEXT(source.data(), i, source.size(), c);
        if (u_charType(c) == U_NON_SPACING_MARK)
            continue;
        // This folding maps one code point to one, so "ß" stays "ß" and does not become "ss".
        c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        if (U_IS_BMP(c)) {
            folded.push_back(char16_t(c));
        } else {
            folded.push_back(char16_t(U16_LEAD(c)));
            folded.push_back(char16_t(U16_TRAIL(c)));
        }
    }
    return toUTF8(folded);
}

} // namespace qz
