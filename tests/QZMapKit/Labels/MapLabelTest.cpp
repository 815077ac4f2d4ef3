/*
 * Checks label layout and placement against exact numbers worked out from the test font. layout()
 * splits the text into lines with widths and offsets, while place() stacks text, icon and stalk
 * above a screen anchor and raises them with the camera's tilt. Both tests walk a table and build
 * a fresh label for each row, and the row's name in the messages tells which one failed.
 */
#include "Labels/MapLabel.h"
#include "Labels/TestFont.h"
#include "Map.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

// At font size 20 the test font scales by 2: "A" 16 wide advancing 20, "B" 12 wide advancing 14,
// " " advancing 8, lines 24 high.
constexpr double FONT_SIZE = 20;

TEST(MapLabelTest, LayoutTable) {
    struct Line {
        std::u32string glyphs;
        double width, originX;
    };
    struct Case {
        const char *name;
        std::optional<std::string> text;
        double maxWidth;
        TextHorizontalAlignment alignment;
        std::vector<Line> lines;
        double width, height;
    };
    using enum TextHorizontalAlignment;
    // A line's width adds up advances but takes the last glyph's own width instead of its advance:
    // "A B" is 20 + 8 + 12 = 40, and "A " is 20 + 0 because the space has no width. Centring the
    // 12-wide "B" in a 20-wide block gives (20 - 12) / 2 = 4; right alignment gives 8. The
    // combining-mark string is written in two pieces because the hex escape would otherwise take
    // "B" as one more digit.
    const Case cases[] = {
        {"no text", std::nullopt, 100, center, {}, 0, 0},
        {"no wrapping", "A B", 0, center, {{U"A B", 40, 0}}, 40, 24},
        {"breaks after the space once past maxWidth",
         "A B",
         5,
         center,
         {{U"A ", 20, 0}, {U"B", 12, 4}},
         20,
         48},
        {"right alignment", "A B", 5, right, {{U"A ", 20, 0}, {U"B", 12, 8}}, 20, 48},
        {"left alignment", "A B", 5, left, {{U"A ", 20, 0}, {U"B", 12, 0}}, 20, 48},
        // The empty line counts the last glyph's width less its advance.
        {"two newlines", "A\n\nB", 100, left, {{U"A", 16, 0}, {U"", -4, 0}, {U"B", 12, 0}}, 16, 72},
        {"a long word is never split", "AAAAAAAAAA", 50, center, {{U"AAAAAAAAAA", 196, 0}}, 196, 24},
        {"missing glyphs are skipped", "AxB", 0, center, {{U"AB", 32, 0}}, 32, 24},
        {"a combining mark joins its letter",
         "A\xCC\x81"
         "B",
         0,
         center,
         {{U"AB", 32, 0}},
         32,
         24},
        {"CRLF ends a line once", "A\r\nB", 0, left, {{U"A", 16, 0}, {U"B", 12, 0}}, 16, 48},
    };
    for (const auto &c : cases) {
        MapLabel label(makeTestFont(), FONT_SIZE);
        label.text = c.text;
        label.maxWidth = c.maxWidth;
        label.horizontalAlignment = c.alignment;
        const auto size = label.layout();
        EXPECT_DOUBLE_EQ(size.width, c.width) << c.name;
        EXPECT_DOUBLE_EQ(size.height, c.height) << c.name;
        // Stops on a count mismatch, since the loop below indexes both lists together.
        ASSERT_EQ(label.lines.size(), c.lines.size()) << c.name;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(label.lines[i].glyphs, c.lines[i].glyphs) << c.name << " line " << i;
            EXPECT_DOUBLE_EQ(label.lines[i].width, c.lines[i].width) << c.name << " line " << i;
            EXPECT_DOUBLE_EQ(label.lines[i].originX, c.lines[i].originX) << c.name << " line " << i;
        }
    }
}

// When flat, the icon ends on the anchor, 186 + 14 = 200, and the text ends 5 points above the
// icon, 157 + 24 = 181. Full tilt lifts both by 55, so 157 becomes 102, and the stalk fills 150 to
// 200. Half tilt halves the lift to 27.5 and the stalk to 25.
TEST(MapLabelTest, PlaceStacksTextIconAndStalkThatRiseWithTilt) {
    Map map(std::weak_ptr<QZMapDelegate>(), 320, 240);
    struct Case {
        const char *name;
        std::optional<std::string> text;
        double tiltShare;
        std::optional<Rect> textRect, iconRect, pinRect, occlusionRect;
    };
    // Anchor (100, 200); "A" is 16 x 24; the icon 14 x 14; float height 50.
    const Case cases[] = {
        {"flat: on the anchor", "A", 0, Rect(92, 157, 16, 24), Rect(93, 186, 14, 14), std::nullopt,
         Rect(92, 157, 16, 38)},
        {"full tilt: 55 points up on a 50-point stalk", "A", 1, Rect(92, 102, 16, 24), Rect(93, 131, 14, 14),
         Rect(100, 150, 1, 50), Rect(92, 102, 16, 38)},
        {"half tilt", "A", 0.5, Rect(92, 129.5, 16, 24), Rect(93, 158.5, 14, 14), Rect(100, 175, 1, 25),
         Rect(92, 129.5, 16, 38)},
        {"icon only", std::nullopt, 0, Rect(100, 181, 0, 0), Rect(93, 186, 14, 14), std::nullopt,
         Rect(100, 181, 14, 14)},
    };
    for (const auto &c : cases) {
        // The tilt has to be set before place(), which takes it from the map.
        map.camera().setTilt(c.tiltShare * map.camera().maxTilt());
        MapLabel label(makeTestFont(), FONT_SIZE);
        label.text = c.text;
        label.floatHeight = 50;
        label.iconSize = Vector2(14, 14);
        label.place(Vector2(100, 200), map);
        EXPECT_EQ(label.screenPoint, Vector2(100, 200)) << c.name;
        EXPECT_EQ(label.textRect, c.textRect) << c.name;
        EXPECT_EQ(label.iconRect, c.iconRect) << c.name;
        EXPECT_EQ(label.pinRect, c.pinRect) << c.name;
        EXPECT_EQ(label.occlusionRect, c.occlusionRect) << c.name;
    }
}

} // namespace
} // namespace qz
