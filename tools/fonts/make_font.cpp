// qz-make-font FONT_FILE OUT_DIR NAME: bakes the label font into OUT_DIR/NAME.fnt (a BMFont text
// descriptor) and OUT_DIR/NAME.png (a one-channel signed-distance field, grey with opaque alpha).
// The field holds 0.5 at the outline and moves by 0.5 per kSpread atlas pixels, so the label
// shader's fill edge (0.411) sits just outside the outline and its outline edge (0.09) about five
// pixels further out.

#include "Platform/Image/Image.h"
#include "Platform/Image/ImageEncoder.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace {

constexpr int kSize = 32;  // pixels per em the atlas is made for
constexpr int kSpread = 6; // atlas pixels from the outline to the ends of the field
constexpr int kAtlasWidth = 1024;
constexpr int kGap = 1; // empty pixels between glyphs, so linear filtering never bleeds

// Latin-1, Latin Extended-A, Greek and Cyrillic: the scripts of airport and city names.
constexpr std::pair<char32_t, char32_t> kRanges[] = {
    {0x20, 0x7E}, {0xA0, 0xFF}, {0x100, 0x17F}, {0x370, 0x3FF}, {0x400, 0x4FF}};

struct Glyph {
    char32_t id = 0;
    int x = 0, y = 0, width = 0, height = 0, xOffset = 0, yOffset = 0, xAdvance = 0;
    std::vector<std::uint8_t> field; // width x height, row by row
};

bool renderGlyph(FT_Face face, char32_t code, int base, Glyph &glyph) {
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    glyph.id = code;
    glyph.xAdvance = int((slot->advance.x + 32) >> 6);
    // Blank glyphs (spaces) only advance the pen.
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0)
        return true;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_SDF) != 0)
        return false;
    const FT_Bitmap &bitmap = slot->bitmap;
    glyph.width = int(bitmap.width);
    glyph.height = int(bitmap.rows);
    glyph.xOffset = slot->bitmap_left;
    glyph.yOffset = base - slot->bitmap_top;
    glyph.field.resize(std::size_t(glyph.width) * std::size_t(glyph.height));
    for (int row = 0; row < glyph.height; ++row)
        std::copy_n(bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch, glyph.width,
                    glyph.field.begin() + std::ptrdiff_t(row) * glyph.width);
    return true;
}

// Shelf packing, tallest glyphs first; returns the atlas height (a power of two).
int pack(std::vector<Glyph> &glyphs) {
    std::vector<Glyph *> order;
    for (auto &glyph : glyphs)
        order.push_back(&glyph);
    std::stable_sort(order.begin(), order.end(), [](auto *a, auto *b) { return a->height > b->height; });
    int x = kGap, y = kGap, shelfHeight = 0;
    for (auto *glyph : order) {
        if (glyph->width == 0)
            continue;
        if (x + glyph->width + kGap > kAtlasWidth) {
            x = kGap;
            y += shelfHeight + kGap;
            shelfHeight = 0;
        }
        glyph->x = x;
        glyph->y = y;
        x += glyph->width + kGap;
        shelfHeight = std::max(shelfHeight, glyph->height);
    }
    return int(std::bit_ceil(unsigned(y + shelfHeight + kGap)));
}

bool writeDescriptor(const std::filesystem::path &path, const std::string &name,
                     const std::vector<Glyph> &glyphs, int lineHeight, int base, int atlasHeight) {
    std::ofstream out(path);
    out << "info face=\"" << name << "\" size=" << kSize << " bold=1 italic=0 unicode=1 padding=" << kSpread
        << "," << kSpread << "," << kSpread << "," << kSpread << " spacing=" << kGap << "," << kGap << "\n";
    out << "common lineHeight=" << lineHeight << " base=" << base << " scaleW=" << kAtlasWidth
        << " scaleH=" << atlasHeight << " pages=1 packed=0\n";
    out << "page id=0 file=\"" << name << ".png\"\n";
    out << "chars count=" << glyphs.size() << "\n";
    for (const auto &g : glyphs)
        out << "char id=" << std::uint32_t(g.id) << " x=" << g.x << " y=" << g.y << " width=" << g.width
            << " height=" << g.height << " xoffset=" << g.xOffset << " yoffset=" << g.yOffset
            << " xadvance=" << g.xAdvance << " page=0 chnl=15\n";
    return bool(out);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FONT_FILE OUT_DIR NAME\n", argv[0]);
        return 2;
    }
    const std::string name = argv[3];
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Int spread = kSpread;
    if (FT_Init_FreeType(&library) != 0 || FT_Property_Set(library, "sdf", "spread", &spread) != 0 ||
        FT_New_Face(library, argv[1], 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, kSize) != 0) {
        std::fprintf(stderr, "cannot open the font %s\n", argv[1]);
        return 1;
    }
    const int base = int((face->size->metrics.ascender + 32) >> 6);
    const int lineHeight = int((face->size->metrics.height + 32) >> 6);
    std::vector<Glyph> glyphs;
    for (auto [first, last] : kRanges)
        for (char32_t code = first; code <= last; ++code) {
            Glyph glyph;
            if (renderGlyph(face, code, base, glyph))
                glyphs.push_back(std::move(glyph));
        }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    const int atlasHeight = pack(glyphs);
    qz::Image atlas{kAtlasWidth, atlasHeight,
                    std::vector<std::uint8_t>(std::size_t(kAtlasWidth) * atlasHeight * 4)};
    for (int y = 0; y < atlasHeight; ++y)
        for (int x = 0; x < kAtlasWidth; ++x)
            atlas.pixel(x, y)[3] = 255;
    for (const auto &g : glyphs)
        for (int row = 0; row < g.height; ++row)
            for (int column = 0; column < g.width; ++column) {
                auto *pixel = atlas.pixel(g.x + column, g.y + row);
                std::fill_n(pixel, 3, g.field[std::size_t(row) * std::size_t(g.width) + std::size_t(column)]);
            }

    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);
    if (!qz::ImageEncoder::writePNG(atlas, (out / (name + ".png")).string()) ||
        !writeDescriptor(out / (name + ".fnt"), name, glyphs, lineHeight, base, atlasHeight)) {
        std::fprintf(stderr, "cannot write the font into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
