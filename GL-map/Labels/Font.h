#pragma once

#include "Math/Vector2.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

class Map;
class Texture;

// One glyph: its rectangle in the atlas (atlas pixels, origin top-left), where that rectangle goes
// relative to the pen (font pixels) and how far the pen then moves.
struct FontChar {
    std::uint64_t id = 0; // Unicode scalar value
    double x = 0, y = 0, width = 0, height = 0;
    double xOffset = 0, yOffset = 0;
    double xAdvance = 0;

    bool operator==(const FontChar &) const = default;
};

// A signed-distance-field bitmap font: the engine resources `name.fnt` (a BMFont text descriptor)
// and `name.png` (the glyph atlas).
class Font {
public:
    Font() = default;
    // The engine's own resources, so a missing file or a malformed descriptor is fatal. A descriptor
    // that is not UTF-8 leaves the font with its atlas but without metrics or glyphs.
    Font(Map &map, const std::string &name);

    // Reads a descriptor into the metrics and glyphs; returns what is wrong with it instead when it
    // is malformed (the font may then hold part of it).
    std::optional<std::string> parse(std::string_view descriptor);
    // parse(), with a malformed descriptor a fatal error.
    void load(std::string_view descriptor);

    const std::shared_ptr<Texture> &atlas() const { return atlas_; }
    Vector2 atlasSize() const { return atlasSize_; }
    double size() const { return size_; }
    double baseLine() const { return baseLine_; }
    double lineHeight() const { return lineHeight_; }
    double pixelScale() const { return pixelScale_; }
    const std::map<std::uint64_t, FontChar> &chars() const { return chars_; }
    // The glyph of a character, given as its first Unicode scalar; none when the font lacks it.
    const FontChar *glyph(std::uint64_t scalar) const;

private:
    std::shared_ptr<Texture> atlas_;
    Vector2 atlasSize_{0, 0};
    double size_ = 0;
    double baseLine_ = 0;
    double lineHeight_ = 0;
    double pixelScale_ = 1.0;
    std::map<std::uint64_t, FontChar> chars_;
};

} // namespace qz
