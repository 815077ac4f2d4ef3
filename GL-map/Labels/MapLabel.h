#pragma once

#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Math/Vector3.h"
#include "Math/Vector4.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz {

class Font;
class Map;

enum class TextHorizontalAlignment { left, center, right };

// One laid-out line of a label: where it starts within the text block, how wide it is and the
// characters that have a glyph (each by its first Unicode scalar).
struct MapLabelLine {
    double originX = 0;
    double width = 0;
    std::u32string glyphs;
};

// A screen-space label for one rebuild of the label set: its text, icon and stalk, laid out and
// placed over an anchor. Coordinates are viewport points, origin top-left, y down.
class MapLabel {
public:
    struct Size {
        double width = 0;
        double height = 0;
    };

    MapLabel(std::shared_ptr<const Font> font, double fontSize);

    // Lays `text` out into `lines` (once per label) and returns the size of the text block:
    // the widest line by the line height times the number of lines.
    Size layout();
    // Stores the anchor, lays out, and stacks text, icon and stalk above the anchor; the stack
    // rises with the camera's tilt. The map's camera gives the tilt.
    void place(const Vector2 &screenPoint, const Map &map);

    std::shared_ptr<const Font> font;
    bool visible = true;
    double fontSize;
    Vector4 textColor{1, 1, 1, 1};
    Vector4 outlineColor{0, 0, 0, 1};
    TextHorizontalAlignment horizontalAlignment = TextHorizontalAlignment::center;
    // Wrap width in points; 0 or less: no wrapping.
    double maxWidth = 100;
    std::optional<std::string> text;
    // How far the label floats above its anchor at full tilt, points.
    double floatHeight = 0;
    // The icon's rectangle in the icon atlas (0-1) and its size in points.
    std::optional<Rect> iconUV;
    std::optional<Vector2> iconSize;
    int importance = 0;

    std::vector<MapLabelLine> lines;
    std::optional<Rect> occlusionRect;
    std::optional<Rect> textRect;
    std::optional<Rect> iconRect;
    std::optional<Rect> pinRect;
    Vector2 screenPoint;
    Vector3 worldPoint;
    // Written by the collision pass.
    std::int64_t hash = 0;
    bool occluded = false;
};

} // namespace qz
