/*
 * Packs several images and flat colours into one square texture and converts uvs to match. The
 * constructor looks for a size at which everything fits, then resamples the images into their
 * regions and fills a small patch per colour. The regions and patch layout left by the last
 * successful packing are what the uv methods read later. Texture coordinates have v running up,
 * while atlas pixels count rows from the top.
 */
#include "TextureAtlas.h"

#include "PVRTCEncoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace qz::models {

namespace {

void sampleBilinear(const Image &image, double u, double v, uint8_t *out) {
    // Texel centres lie at half coordinates, so u = 0.5 / width gives x = 0 and returns the first
    // texel unblended.
    double x = u * image.width - 0.5, y = v * image.height - 0.5;
    // floor is needed because x can be as low as -0.5, which a plain cast would round to 0 instead
    // of -1.
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = x - x0, fy = y - y0;
    for (int c = 0; c < 4; ++c) {
        double value = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                const uint8_t *p = image.pixel(std::clamp(x0 + dx, 0, image.width - 1),
                                               std::clamp(y0 + dy, 0, image.height - 1));
                value += p[c] * (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            }
        out[c] = uint8_t(std::lround(value));
    }
}

} // namespace

TextureAtlas::TextureAtlas(std::vector<Image> images, const std::vector<Color> &colors, int maxSize) {
    // A lone square source is its own atlas, at full size and without padding.
    if (images.size() == 1 && colors.empty() && images[0].width == images[0].height &&
        images[0].width <= maxSize && std::has_single_bit(unsigned(images[0].width))) {
        regions = {{0, 0, images[0].width, images[0].height}};
        atlas = std::move(images[0]);
        return;
    }
    int size = 64;
    // The atlas doubles up to maxSize first; only then are all images halved, and packing is tried
    // again at the same size. Colour patches never shrink.
    while (!pack(images, size, colors.size())) {
        if (size < maxSize) {
            size *= 2;
            continue;
        }
        for (Image &image : images)
            image = PVRTCEncoder::halfSize(image);
    }
    atlas = {size, size, std::vector<uint8_t>(std::size_t(size) * std::size_t(size) * 4, 0)};
    for (std::size_t i = 0; i < images.size(); ++i) {
        const Region &r = regions[i];
        const Image &source = images[i];
        // Each image fills its slot less the padding, which repeats the edge texels so that
        // filtering never pulls in a neighbour.
        for (int y = -PADDING; y < r.height + PADDING; ++y)
            for (int x = -PADDING; x < r.width + PADDING; ++x) {
                // In the padding the clamp repeats the nearest edge position. Sampling by uv also
                // rescales the source, as a region need not have its image's size.
                double u = (std::clamp(x, 0, r.width - 1) + 0.5) / r.width;
                double v = (std::clamp(y, 0, r.height - 1) + 0.5) / r.height;
                sampleBilinear(source, u, v, atlas.pixel(r.x + x, r.y + y));
            }
    }
    for (std::size_t i = 0; i < colors.size(); ++i) {
        int px = patches.x + int(i) % patchColumns * PATCH, py = patches.y + int(i) / patchColumns * PATCH;
        for (int y = 0; y < PATCH; ++y)
            for (int x = 0; x < PATCH; ++x)
                std::copy_n(colors[i].data(), 4, atlas.pixel(px + x, py + y));
    }
}

bool TextureAtlas::pack(const std::vector<Image> &images, int size, std::size_t colorCount) {
    // At least one column, even without colours, keeps the divisions below valid. Five colours
    // give 3 columns and 2 rows.
    patchColumns = std::max(1, int(std::ceil(std::sqrt(double(colorCount)))));
    std::vector<Region> boxes;
    for (const Image &image : images)
        boxes.push_back({0, 0, std::max(image.width, 4 * PADDING), std::max(image.height, 4 * PADDING)});
    int patchRows = (int(colorCount) + patchColumns - 1) / patchColumns;
    // The patch block is packed like another image and is added even when empty, so the last box
    // is always the patches.
    boxes.push_back({0, 0, colorCount ? patchColumns * PATCH : 0, patchRows * PATCH});
    std::vector<std::size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), 0);
    // Taller boxes go first, so each shelf is as high as its first box and later ones waste little
    // space. Sorting indices leaves the boxes in image order, and the stable sort keeps ties in
    // that order too.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return boxes[a].height > boxes[b].height; });
    int x = 0, y = 0, shelf = 0;
    for (std::size_t i : order) {
        Region &box = boxes[i];
        if (box.width > size)
            return false;
        // A box that does not fit in the rest of the row opens a new shelf below the tallest box
        // so far.
        if (x + box.width > size) {
            y += shelf;
            x = 0;
            shelf = 0;
        }
        if (y + box.height > size)
            return false;
        box.x = x;
        box.y = y;
        x += box.width;
        shelf = std::max(shelf, box.height);
    }
    regions.clear();
    // The padding is taken from inside each box, so a 256 wide image gets a region of 256 - 2 *
    // PADDING. The minimum box of 4 * PADDING leaves even tiny images a region of 2 * PADDING.
    for (std::size_t i = 0; i < images.size(); ++i)
        regions.push_back({boxes[i].x + PADDING, boxes[i].y + PADDING, boxes[i].width - 2 * PADDING,
                           boxes[i].height - 2 * PADDING});
    patches = boxes.back();
    return true;
}

Vector2 TextureAtlas::atlasUV(double x, double y) const {
    return {x / atlas.width, 1 - y / atlas.height};
}

// Expects uvs within 0 to 1, as anything outside is clamped to the region's edge instead of
// repeating.
Vector2 TextureAtlas::imageUV(std::size_t imageIndex, Vector2 uv) const {
    const Region &r = regions[imageIndex];
    // Stay half a texel inside the region.
    double x = std::clamp(uv.x * r.width, 0.5, r.width - 0.5);
    double y = std::clamp((1 - uv.y) * r.height, 0.5, r.height - 0.5);
    return atlasUV(r.x + x, r.y + y);
}

// Points at the middle of the patch, as far as possible from neighbouring colours when filtering.
// Column and row must be computed as in the constructor.
Vector2 TextureAtlas::colorUV(std::size_t colorIndex) const {
    int px = patches.x + int(colorIndex) % patchColumns * PATCH,
        py = patches.y + int(colorIndex) / patchColumns * PATCH;
    return atlasUV(px + PATCH / 2.0, py + PATCH / 2.0);
}

std::array<Vector2, 3> TextureAtlas::wrapTriangle(std::array<Vector2, 3> uvs) {
    double minU = std::min({uvs[0].x, uvs[1].x, uvs[2].x}), minV = std::min({uvs[0].y, uvs[1].y, uvs[2].y});
    // All corners move by the same whole number, which keeps the triangle's shape: u values 2.25,
    // 2.5, 2.75 become 0.25, 0.5, 0.75. One that crosses a repeat, such as 0.5 to 1.5, is cut off
    // at 1 by the clamp.
    Vector2 shift{std::floor(minU), std::floor(minV)};
    for (Vector2 &uv : uvs) {
        uv -= shift;
        uv = {std::clamp(uv.x, 0.0, 1.0), std::clamp(uv.y, 0.0, 1.0)};
    }
    return uvs;
}

} // namespace qz::models
