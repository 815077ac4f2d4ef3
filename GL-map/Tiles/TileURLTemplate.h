#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// A tile service's address with the tile's place in it, as tile services commonly publish them:
// "https://host/tiles/{z}/{x}/{y}.png". Fields: {z} the zoom, {x} the column from the antimeridian,
// {y} the row from the north edge, {-y} the row from the south edge (TMS services count so).
class TileURLTemplate {
public:
    // Whether the text is meant as a template rather than a base URL.
    static bool isTemplate(std::string_view text) { return text.find('{') != std::string_view::npos; }

    // None, with `error` one clause saying why, when a brace is unmatched, a field is unknown, the
    // zoom, column or row is missing, or the address is no http or https URL.
    static std::optional<TileURLTemplate> parse(std::string_view text, std::string &error);

    // The tile's URL; y counts from the north edge.
    std::string expand(int x, int y, int z) const;

private:
    enum class Field { text, z, x, y, southY };
    struct Part {
        Field field;
        std::string text;
    };
    std::vector<Part> parts_;
};

} // namespace qz
