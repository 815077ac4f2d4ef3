// qz-make-icons OUT_DIR: draws the label icon atlas OUT_DIR/icon-atlas.{png,json} from vector shapes.
// Icons are drawn at twice their size in points, so they stay crisp at 2x pixel scale; the JSON
// gives each icon's rectangle in normalised texture coordinates.

#include "Math/Vector2.h"
#include "Platform/Image/Image.h"
#include "Platform/Image/ImageEncoder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {

using qz::Vector2;

struct Color {
    double r = 0, g = 0, b = 0, a = 0;
};

// A shape answers whether a point (icon pixels, origin top-left) lies inside it.
using Shape = std::function<bool(Vector2)>;

Shape circle(Vector2 centre, double radius) {
    return [=](Vector2 p) {
        return (p - centre).length() <= radius;
    };
}

// Even-odd polygon test.
Shape polygon(std::vector<Vector2> points) {
    return [points = std::move(points)](Vector2 p) {
        bool inside = false;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const Vector2 a = points[i], b = points[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside;
    };
}

// A top-down airliner in a box of the given size centred on `centre`, nose up.
Shape airliner(Vector2 centre, double size) {
    const double s = size / 2;
    std::vector<Vector2> outline = {{0, -1},       {0.1, -0.9},   {0.1, -0.25},  {0.95, 0.2},  {0.95, 0.32},
                                    {0.1, 0.12},   {0.08, 0.62},  {0.38, 0.82},  {0.38, 0.92}, {0, 0.84},
                                    {-0.38, 0.92}, {-0.38, 0.82}, {-0.08, 0.62}, {-0.1, 0.12}, {-0.95, 0.32},
                                    {-0.95, 0.2},  {-0.1, -0.25}, {-0.1, -0.9}};
    for (auto &point : outline)
        point = centre + point * s;
    return polygon(std::move(outline));
}

struct Layer {
    Shape shape;
    Color color;
};

// Straight-alpha "over" of a premultiplied accumulation.
void blend(Color &dst, const Color &src, double coverage) {
    const double a = src.a * coverage;
    dst.r = src.r * a + dst.r * (1 - a);
    dst.g = src.g * a + dst.g * (1 - a);
    dst.b = src.b * a + dst.b * (1 - a);
    dst.a = a + dst.a * (1 - a);
}

constexpr int kSamples = 8; // per axis: 64 coverage samples per pixel

// Draws the layers, bottom first, into a size x size square of the atlas at (x0, y0).
void draw(qz::Image &atlas, int x0, int y0, int size, const std::vector<Layer> &layers) {
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Color pixel;
            for (const auto &layer : layers) {
                int hits = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                        hits += layer.shape({x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples});
                blend(pixel, layer.color, double(hits) / (kSamples * kSamples));
            }
            auto *out = atlas.pixel(x0 + x, y0 + y);
            const double a = pixel.a;
            const std::array<double, 4> straight = {a > 0 ? pixel.r / a : 0, a > 0 ? pixel.g / a : 0,
                                                    a > 0 ? pixel.b / a : 0, a};
            for (int c = 0; c < 4; ++c)
                out[c] = std::uint8_t(std::lround(std::clamp(straight[std::size_t(c)], 0.0, 1.0) * 255));
        }
}

Color rgb(int r, int g, int b, double a = 1) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
}

struct Icon {
    const char *name;
    int size; // pixels, twice the size in points
    std::vector<Layer> layers;
};

std::vector<Icon> icons() {
    const Color white = rgb(255, 255, 255), shadow = rgb(0, 0, 0, 0.35);
    const Vector2 c32{16, 16}, c24{12, 12}, c28{14, 14};
    return {
        {"airport-major",
         32,
         {{circle(c32, 15.5), shadow},
          {circle(c32, 14.5), white},
          {circle(c32, 12.5), rgb(38, 84, 160)},
          {airliner(c32, 18), white}}},
        {"airport-minor",
         24,
         {{circle(c24, 11.5), shadow},
          {circle(c24, 10.5), white},
          {circle(c24, 8.8), rgb(92, 104, 122)},
          {airliner(c24, 12.5), white}}},
        {"location-marker",
         28,
         {{circle(c28, 13.8), shadow}, {circle(c28, 12.8), white}, {circle(c28, 9.5), rgb(119, 207, 236)}}},
        // A solid square: pins and keep-clear blocks sample its middle only.
        {"white-block", 8, {{[](Vector2) { return true; }, white}}},
    };
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    constexpr int kWidth = 128, kHeight = 32, kGap = 2;
    qz::Image atlas{kWidth, kHeight, std::vector<std::uint8_t>(std::size_t(kWidth) * kHeight * 4)};
    nlohmann::json metadata = nlohmann::json::object();
    int x = 0;
    for (const auto &icon : icons()) {
        draw(atlas, x, 0, icon.size, icon.layers);
        // The block's rectangle keeps two pixels off its edges, so filtering never reaches the gap.
        const double inset = std::string(icon.name) == "white-block" ? 2 : 0;
        metadata[icon.name]["uv"] = {(x + inset) / kWidth, inset / kHeight, (icon.size - 2 * inset) / kWidth,
                                     (icon.size - 2 * inset) / kHeight};
        x += icon.size + kGap;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    std::ofstream json(out / "icon-atlas.json");
    json << metadata.dump(2) << "\n";
    if (!json || !qz::ImageEncoder::writePNG(atlas, (out / "icon-atlas.png").string())) {
        std::fprintf(stderr, "cannot write the icon atlas into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
