/*
 * Loads a bitmap font: the atlas image becomes a texture, and the text descriptor becomes metrics
 * and a table of glyphs keyed by character id. The constructor finds and reads both resources and
 * passes the text to load(), which makes any error from parse() fatal. parse() goes line by line,
 * splitting each into a tag and key=value tokens and converting the needed values with
 * readNumbers(). Keys and tokens are views into the descriptor, and only numbers are kept, so the
 * text may be freed afterwards.
 */
#include "Labels/Font.h"

#include "Map.h"
#include "Platform/Bundle.h"
#include "Renderer/Texture.h"
#include "Support/Log.h"
#include "Support/UTF8.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <unordered_map>
#include <vector>

namespace qz {

namespace {

using Keys = std::unordered_map<std::string_view, std::string_view>;

// The newline is absent because parse() has already cut the lines there; the carriage return is
// present so that files with CRLF endings parse the same way.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Runs of blanks count as one separator, so "char  id=65 x=2" gives three tokens. Quotes have no
// special meaning, so a value must not contain blanks.
std::vector<std::string_view> splitTokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isSpace(line[i]))
            ++i;
        if (i > start)
            tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// The whole text must be a number: "12px" fails because characters remain, and so does an empty
// text. from_chars also accepts "inf" and "nan" for floating-point types, hence the finite check.
// After a failure `value` may already have been changed.
template <typename Number>
bool parseNumber(std::string_view text, Number &value) {
    const char *end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || next != end)
        return false;
    if constexpr (std::is_floating_point_v<Number>)
        return std::isfinite(value);
    return true;
}

// The listed keys of a line as numbers, in order; the error names the first missing or bad one.
std::optional<std::string> readNumbers(const Keys &keys, std::string_view tag,
                                       std::initializer_list<std::string_view> names, double *values) {
    // `values` must have room for as many numbers as there are names. The lookup is tested first,
    // so a missing key is never dereferenced.
    for (std::string_view name : names) {
        const auto found = keys.find(name);
        if (found == keys.end() || !parseNumber(found->second, *values++))
            return "\"" + std::string(tag) + "\" line without a numeric \"" + std::string(name) + "\"";
    }
    return std::nullopt;
}

} // namespace

Font::Font(Map &map, const std::string &name) {
    const auto descriptorURL = Bundle::engine().url(name, "fnt");
    if (!descriptorURL)
        qzFatalError("Font: no descriptor " + name + ".fnt in the engine's resources");
    if (!map.renderer())
        qzFatalError("Font: the map has no renderer");
    const auto atlasURL = Bundle::engine().url(name, "png");
    std::vector<std::uint8_t> png, descriptor;
    if (!atlasURL || !Texture::readFile(atlasURL->string(), png))
        qzFatalError("Font: no atlas " + name + ".png in the engine's resources");
    atlas_ = Texture::make(map.renderer(), std::span<const std::uint8_t>(png), false, false);
    if (!Texture::readFile(descriptorURL->string(), descriptor))
        qzFatalError("Font: cannot read " + descriptorURL->string());
    const std::string_view text(reinterpret_cast<const char *>(descriptor.data()), descriptor.size());
    if (isValidUTF8(text))
        load(text);
}

void Font::load(std::string_view descriptor) {
    if (auto error = parse(descriptor))
        qzFatalError("Font: malformed descriptor: " + *error);
}

std::optional<std::string> Font::parse(std::string_view descriptor) {
    while (!descriptor.empty()) {
        const std::size_t newline = descriptor.find('\n');
        const std::string_view line = descriptor.substr(0, newline);
        // The last line may lack a newline: substr() has then taken all the rest, and removing
        // everything ends the loop.
        descriptor.remove_prefix(newline == std::string_view::npos ? descriptor.size() : newline + 1);
        const auto tokens = splitTokens(line);
        if (tokens.empty())
            continue;
        const std::string_view tag = tokens.front();
        Keys keys;
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            const std::size_t equals = tokens[i].find('=');
            if (equals == std::string_view::npos)
                return "token \"" + std::string(tokens[i]) + "\" without \"=\"";
            // Split at the first "=", so later ones belong to the value; a key given twice keeps
            // its last value.
            keys[tokens[i].substr(0, equals)] = tokens[i].substr(equals + 1);
        }
        // Lines with other tags are ignored, but only after their tokens have passed the "=" check
        // above.
        if (tag == "info") {
            if (auto error = readNumbers(keys, tag, {"size"}, &size_))
                return error;
        } else if (tag == "common") {
            double values[4];
            if (auto error = readNumbers(keys, tag, {"scaleW", "scaleH", "lineHeight", "base"}, values))
                return error;
            atlasSize_ = Vector2(values[0], values[1]);
            lineHeight_ = values[2];
            baseLine_ = values[3];
        } else if (tag == "char") {
            FontChar glyph;
            const auto id = keys.find("id");
            if (id == keys.end() || !parseNumber(id->second, glyph.id))
                return std::string("\"char\" line without a decimal \"id\"");
            double values[7];
            if (auto error = readNumbers(
                    keys, tag, {"x", "y", "width", "height", "xoffset", "yoffset", "xadvance"}, values))
                return error;
            glyph.x = values[0];
            glyph.y = values[1];
            glyph.width = values[2];
            glyph.height = values[3];
            glyph.xOffset = values[4];
            glyph.yOffset = values[5];
            glyph.xAdvance = values[6];
            // A repeated id replaces the earlier glyph. Nothing is cleared beforehand, so parsing
            // a second descriptor adds to the first.
            chars_[glyph.id] = glyph;
        }
    }
    return std::nullopt;
}

// The pointer refers into the map, whose entries do not move when others are added, so it holds as
// long as the font keeps that glyph.
const FontChar *Font::glyph(std::uint64_t scalar) const {
    const auto found = chars_.find(scalar);
    return found == chars_.end() ? nullptr : &found->second;
}

} // namespace qz
