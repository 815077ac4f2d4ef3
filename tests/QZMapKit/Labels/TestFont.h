#pragma once

#include "Labels/Font.h"

#include <memory>

namespace qz {

// A font of round numbers for layout arithmetic: size 10, line height 12, atlas 100 x 50.
// "A" is 8 wide and advances 10, "B" is 6 wide and advances 7, " " advances 4.
inline std::shared_ptr<Font> makeTestFont() {
    auto font = std::make_shared<Font>();
    font->load("info size=10\n"
               "common lineHeight=12 base=8 scaleW=100 scaleH=50\n"
               "char id=65 x=10 y=20 width=8 height=10 xoffset=1 yoffset=2 xadvance=10\n"
               "char id=66 x=30 y=5 width=6 height=10 xoffset=0 yoffset=2 xadvance=7\n"
               "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=4\n");
    return font;
}

} // namespace qz
