// Font descriptors: tokenising, key lookup and number reading of every line.
#include "Labels/Font.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    qz::Font font;
    const auto error = font.parse(std::string_view(reinterpret_cast<const char *>(data), size));
    // Whatever was accepted is a plain table of glyphs keyed by their own ids.
    if (!error)
        for (const auto &[id, glyph] : font.chars())
            if (glyph.id != id)
                __builtin_trap();
    return 0;
}
