/*
 * Checks how a font descriptor's text becomes sizes, line metrics and a glyph table keyed by
 * Unicode scalar. parse() reports a malformed text as a returned error, with nullopt for success,
 * while load() ends the process on one. The last test builds a font by name through a map and
 * checks that its glyphs fit the atlas texture loaded with it.
 */
#include "Labels/Font.h"
#include "Renderer/GPUMapFixture.h"
#include "Renderer/Texture.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

// The head of the baked label font's descriptor, a few of its glyphs, and what a descriptor from
// another tool may also carry: kerning, CRLF line ends, blank lines, a glyph given twice.
constexpr std::string_view kDescriptor =
    "info face=\"d-din-bold-alt\" size=32 bold=1 italic=0 unicode=1 padding=6,6,6,6 spacing=1,1\n"
    "common lineHeight=39 base=31 scaleW=1024 scaleH=512 pages=1 packed=0\r\n"
    "page id=0 file=\"d-din-bold-alt.png\"\n"
    "chars count=4\n"
    "\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=7 page=0 chnl=15\n"
    "char id=72 x=92 y=546 width=32 height=36 xoffset=-4 yoffset=1 xadvance=24 page=0 chnl=15\n"
    "char id=1046 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7 page=0 chnl=15\n"
    "char id=1046 x=10 y=20 width=30 height=40 xoffset=-1.5 yoffset=6.25 xadvance=33 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=72 second=72 amount=-1\n";

TEST(FontTest, ParsesTheDescriptor) {
    Font font;
    ASSERT_EQ(font.parse(kDescriptor), std::nullopt);
    EXPECT_EQ(font.size(), 32);
    EXPECT_EQ(font.atlasSize(), Vector2(1024, 512));
    EXPECT_EQ(font.lineHeight(), 39);
    EXPECT_EQ(font.baseLine(), 31);
    EXPECT_EQ(font.pixelScale(), 1.0);
    // The descriptor has four char lines, but 1046 occurs twice and takes one entry, which leaves
    // 32, 72 and 1046.
    EXPECT_EQ(font.chars().size(), 3u);
    ASSERT_TRUE(font.glyph('H'));
    // The values run in the order id, x, y, width, height, xoffset, yoffset, xadvance, as in the
    // descriptor line. Offsets may be negative or fractional.
    EXPECT_EQ(*font.glyph('H'), (FontChar{72, 92, 546, 32, 36, -4, 1, 24}));
    ASSERT_TRUE(font.glyph(0x416)) << "Cyrillic Zhe";
    EXPECT_EQ(*font.glyph(0x416), (FontChar{0x416, 10, 20, 30, 40, -1.5, 6.25, 33}))
        << "the later entry wins";
    EXPECT_EQ(font.glyph(' ')->xAdvance, 7);
    EXPECT_EQ(font.glyph('A'), nullptr);
}

TEST(FontTest, MalformedDescriptorsAreRejected) {
    // A fresh Font takes each text, so no earlier parse can supply a missing key. Numbers must use
    // up their whole token: "32px" fails although it starts with digits.
    const char *bad[] = {
        "info size=32 bold\n",                        // token without "="
        "page id=0 file\n",                           // even on a tag that is not read
        "info face=x\n",                              // missing key
        "info size=big\n",                            // not a number
        "info size=32px\n",                           // trailing garbage
        "info size=nan\n",                            // not a finite number
        "common lineHeight=39 base=31 scaleW=1024\n", // scaleH missing
        "char id=-1 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=0\n",
        "char id=6.5 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=0\n",
        "char id=65 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0\n", // xadvance missing
    };
    for (const char *descriptor : bad) {
        Font font;
        EXPECT_NE(font.parse(descriptor), std::nullopt) << descriptor;
    }
    Font font;
    // An unknown tag without tokens, a blank line and the absence of a common line are accepted;
    // of the two sizes, 16 replaces 32.
    EXPECT_EQ(font.parse("info size=32 size=16\nfoo\n\n"), std::nullopt)
        << "a repeated key keeps its last value";
    EXPECT_EQ(font.size(), 16);
    // The death test runs the statement in a child process, so the abort does not end the test
    // run.
    EXPECT_DEATH(Font().load("info size=32 bold\n"), "malformed descriptor");
}

class BundledFontTest : public GPUMapFixture {};

TEST_F(BundledFontTest, LabelFontCoversTheScriptsOfPlaceNames) {
    Font font(map(), "d-din-bold-alt");
    ASSERT_TRUE(font.atlas());
    // Glyph rectangles are in atlas pixels, so the size named in the descriptor must equal that of
    // the texture, or texture coordinates would be scaled wrongly.
    EXPECT_EQ(font.atlasSize(), font.atlas()->size());
    EXPECT_GT(font.lineHeight(), font.size());
    // Latin, Latin-1, Latin Extended-A, Greek, Cyrillic.
    for (std::uint64_t scalar : {0x41, 0x7A, 0xE9, 0x141, 0x3A9, 0x416, 0x44F}) {
        const FontChar *glyph = font.glyph(scalar);
        ASSERT_TRUE(glyph) << scalar;
        EXPECT_GT(glyph->width, 0) << scalar;
        EXPECT_LE(glyph->x + glyph->width, font.atlasSize().x) << scalar;
        EXPECT_LE(glyph->y + glyph->height, font.atlasSize().y) << scalar;
    }
    ASSERT_TRUE(font.glyph(' '));
    // The space is tested apart from the loop above because it needs no ink, just an advance that
    // moves the pen.
    EXPECT_GT(font.glyph(' ')->xAdvance, 0);
    EXPECT_DEATH(Font(map(), "no-such-font"), "no descriptor");
}

} // namespace
} // namespace qz
