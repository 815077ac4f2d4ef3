#include "Labels/MapLabel.h"

#include "Camera/MapCamera.h"
#include "Labels/Font.h"
#include "Map.h"
#include "Support/UTF8.h"

#include <algorithm>

namespace qz {

namespace {

// Gap between the text and the icon, and the unit of the gap above the stalk, in points.
constexpr double STACK_GAP = 5;

// Scalars that extend the character before them instead of starting one: combining marks,
// variation selectors and the joiner (whose next scalar joins too).
bool extendsCharacter(char32_t scalar) {
    return (scalar >= 0x300 && scalar <= 0x36F) || (scalar >= 0x1AB0 && scalar <= 0x1AFF) ||
           (scalar >= 0x1DC0 && scalar <= 0x1DFF) || (scalar >= 0x20D0 && scalar <= 0x20FF) ||
           (scalar >= 0xFE00 && scalar <= 0xFE0F) || (scalar >= 0xFE20 && scalar <= 0xFE2F) ||
           scalar == 0x200D;
}

// Calls `character` with the first scalar of each user-perceived character of `text`; bytes that
// are not UTF-8 read as U+FFFD.
template <typename Visit>
void forEachCharacter(std::string_view text, Visit character) {
    std::size_t i = 0;
    bool joining = false;
    bool started = false;
    while (i < text.size()) {
        const char32_t scalar = nextUTF8Scalar(text, i).value_or(U'\uFFFD');
        if (started && (joining || extendsCharacter(scalar))) {
            joining = scalar == 0x200D;
            continue;
        }
        started = true;
        joining = false;
        character(scalar);
    }
}

} // namespace

MapLabel::MapLabel(std::shared_ptr<const Font> font, double fontSize)
    : font(std::move(font)), fontSize(fontSize) {}

MapLabel::Size MapLabel::layout() {
    if (!text)
        return {};
    const double s = fontSize / font->size();
    MapLabelLine line;
    double advance = 0, glyphWidth = 0, widest = 0;
    bool overflow = false;
    auto endLine = [&] {
        // The last glyph counts with its width instead of its advance.
        line.width += glyphWidth - advance;
        widest = std::max(widest, line.width);
        lines.push_back(std::move(line));
        line = MapLabelLine();
        overflow = false;
    };
    forEachCharacter(*text, [&](char32_t character) {
        if (const FontChar *glyph = font->glyph(character)) {
            line.glyphs.push_back(character);
            if (maxWidth > 0 && line.width > maxWidth)
                overflow = true;
            advance = s * glyph->xAdvance;
            line.width += advance;
            glyphWidth = s * glyph->width;
        }
        if (character == U'\n' || (character == U' ' && overflow))
            endLine();
    });
    if (!line.glyphs.empty())
        endLine();
    for (MapLabelLine &l : lines) {
        switch (horizontalAlignment) {
        case TextHorizontalAlignment::left:
            l.originX = 0;
            break;
        case TextHorizontalAlignment::center:
            l.originX = (widest - l.width) / 2;
            break;
        case TextHorizontalAlignment::right:
            l.originX = widest - l.width;
            break;
        }
    }
    return {widest, s * font->lineHeight() * double(lines.size())};
}

void MapLabel::place(const Vector2 &point, const Map &map) {
    screenPoint = point;
    const auto [w, h] = layout();
    const MapCamera &camera = map.camera();
    const double k = camera.tilt() / camera.maxTilt();
    const double lift = k * floatHeight > 0 ? k * floatHeight : 0;

    double top = point.y - h;
    if (iconSize)
        top -= iconSize->y + STACK_GAP;
    if (lift > 0)
        top -= STACK_GAP * k + lift;
    double left = point.x - w / 2;
    if (horizontalAlignment == TextHorizontalAlignment::left)
        left = point.x;
    else if (horizontalAlignment == TextHorizontalAlignment::right)
        left = point.x - w;

    textRect = Rect(left, top, w, h);
    if (iconSize)
        iconRect = Rect(left + w / 2 - iconSize->x / 2, top + h + STACK_GAP, iconSize->x, iconSize->y);
    if (lift > 0)
        pinRect = Rect(point.x, point.y - lift, 1, lift);
    occlusionRect = iconSize ? Rect(left, top, std::max(w, iconSize->x), h + iconSize->y)
                             : Rect(left, top, std::max(w, 0.0), h);
}

} // namespace qz
