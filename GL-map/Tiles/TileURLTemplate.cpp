/*
 * Turns a URL pattern into a list of literal and field parts, then joins them with a tile's
 * numbers. Parsing scans left to right, one brace pair per pass, and ends by expanding tile 0/0/0
 * to check the address. Expansion does no checking of its own, since only parse fills the parts.
 */
#include "Tiles/TileURLTemplate.h"

#include "Platform/Net/URL.h"

#include <array>
#include <utility>

namespace qz {

std::optional<TileURLTemplate> TileURLTemplate::parse(std::string_view text, std::string &error) {
    static constexpr std::array<std::pair<std::string_view, Field>, 4> FIELDS = {
        {{"z", Field::z}, {"x", Field::x}, {"y", Field::y}, {"-y", Field::southY}}};
    TileURLTemplate parsed;
    bool has[5] = {};
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t open = text.find('{', at), close = text.find('}', at);
        // npos is the largest value, so this also catches a '}' with no '{' after it, while plain
        // text with neither brace passes on.
        if (close < open) {
            error = "a '}' without its '{'";
            return std::nullopt;
        }
        if (open == std::string_view::npos) {
            parsed.parts_.push_back({Field::text, std::string(text.substr(at))});
            break;
        }
        if (open > at)
            parsed.parts_.push_back({Field::text, std::string(text.substr(at, open - at))});
        if (close == std::string_view::npos) {
            error = "a '{' without its '}'";
            return std::nullopt;
        }
        std::string_view name = text.substr(open + 1, close - open - 1);
        auto field =
            std::find_if(FIELDS.begin(), FIELDS.end(), [&](const auto &f) { return f.first == name; });
        if (field == FIELDS.end()) {
            error = "unknown field {" + std::string(name) + "} (known: {z} {x} {y} {-y})";
            return std::nullopt;
        }
        parsed.parts_.push_back({field->second, {}});
        // A field may appear more than once; only its presence is recorded.
        has[int(field->second)] = true;
        at = close + 1;
    }
    if (!has[int(Field::z)] || !has[int(Field::x)] || !(has[int(Field::y)] || has[int(Field::southY)])) {
        error = "a tile URL template needs {z}, {x} and {y} or {-y}";
        return std::nullopt;
    }
    // The check needs real digits in place of the braces, and at zoom 0 both row fields give 0.
    const auto url = URL::fromString(parsed.expand(0, 0, 0));
    if (!url || (url->scheme() != "http" && url->scheme() != "https") || url->host().empty()) {
        error = "not an http or https address";
        return std::nullopt;
    }
    return parsed;
}

std::string TileURLTemplate::expand(int x, int y, int z) const {
    std::string url;
    for (const Part &part : parts_) {
        switch (part.field) {
        case Field::text:
            url += part.text;
            break;
        case Field::z:
            url += std::to_string(z);
            break;
        case Field::x:
            url += std::to_string(x);
            break;
        case Field::y:
            url += std::to_string(y);
            break;
        case Field::southY:
            // Flips the row within the 2^z rows of the zoom: z = 3, y = 2 gives 8 - 1 - 2 = 5. The
            // 64-bit shift keeps zoom 31 from overflowing an int.
            url += std::to_string((1LL << z) - 1 - y);
            break;
        }
    }
    return url;
}

} // namespace qz
