/*
 * Paints four blurred rotor discs into the quarters of one square RGBA image. Each disc is
 * computed pixel by pixel in polar coordinates: the angle gives the blade streaks, and the
 * distance from the centre gives the fade, the painted ring and the hub. The image starts out
 * fully transparent, and each disc writes only its own cell.
 */
#include "PropellerAtlas.h"

#include <algorithm>
#include <cmath>

namespace qz::models {

namespace {

struct Disc {
    int blades;
    double hubRadius;  // share of the disc radius
    double bladeAlpha; // opacity where a blade passes most often
    double sweptAlpha; // opacity everywhere else in the disc
    bool paintedTips;
};

double smoothstep(double edge0, double edge1, double x) {
    double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

void drawDisc(Image &image, int originX, int originY, int cell, const Disc &disc) {
    // The radius stops 2 pixels short of the cell edge, which leaves a clear border between
    // neighbouring discs; a cell of 256 gives a radius of 126.
    double radius = cell / 2.0 - 2, center = cell / 2.0;
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x) {
            double dx = x + 0.5 - center, dy = y + 0.5 - center;
            double r = std::sqrt(dx * dx + dy * dy) / radius, angle = std::atan2(dy, dx);
            // Blades smeared along their path: brightest where they were a moment ago.
            double streak = std::pow(0.5 + 0.5 * std::cos(disc.blades * angle), 6);
            // The streak peaks at 1 once per blade and drops to about 0.016 a quarter period away.
            // Both opacities add up, so 0.1 and 0.35 give 0.45 at a peak, fading to nothing over
            // the outer tenth.
            double alpha = (disc.sweptAlpha + disc.bladeAlpha * streak) * (1 - smoothstep(0.9, 1.0, r));
            double shade = 40;
            double red = shade, green = shade, blue = shade + 5;
            if (disc.paintedTips && r > 0.86 && r < 0.97) {
                red = 230, green = 200, blue = 40;
                // The ring lies in the fading zone, so a minimum opacity keeps it visible.
                alpha = std::max(alpha, 0.35);
            }
            // Comes last so that the hub stays opaque over streaks.
            if (r < disc.hubRadius) {
                red = green = blue = 55;
                alpha = 1;
            }
            uint8_t *out = image.pixel(originX + x, originY + y);
            out[0] = uint8_t(red);
            out[1] = uint8_t(green);
            out[2] = uint8_t(blue);
            out[3] = uint8_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
        }
}

} // namespace

Image PropellerAtlas::draw(int size) {
    Image image{size, size, std::vector<uint8_t>(std::size_t(size) * std::size_t(size) * 4, 0)};
    int cell = size / 2;
    drawDisc(image, 0, 0, cell, {5, 0.05, 0.35, 0.1, false});
    drawDisc(image, cell, 0, cell, {4, 0.12, 0.45, 0.12, false});
    drawDisc(image, 0, cell, cell, {6, 0.16, 0.45, 0.15, true});
    drawDisc(image, cell, cell, cell, {2, 0.12, 0.5, 0.1, true});
    return image;
}

} // namespace qz::models
