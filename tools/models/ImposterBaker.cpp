/*
 * Bakes a detailed mesh into four small orthographic pictures and maps coarse triangles onto them.
 * Drawing and uv lookup both go through project and texturePoint, so a point's uv falls on the
 * pixel where render drew it, provided both get the same bounds. render draws with a depth buffer
 * at double size, halves the result and fills the background; mesh picks one view per triangle
 * from its face normal and takes the uvs from there.
 */
#include "ImposterBaker.h"

#include "Rasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qz::models {

namespace {

constexpr std::array<ImposterBaker::View, 4> VIEWS{ImposterBaker::View::Top, ImposterBaker::View::Bottom,
                                                   ImposterBaker::View::Side, ImposterBaker::View::Front};
// Each view keeps this share of its cell free at the borders so that filtering stays inside.
constexpr double MARGIN = 0.03;

// Depth stays in model units and is only compared within one view, so it needs no scaling to the
// bounds.
struct Projected {
    Vector2 cell; // 0...1 across the cell, y down
    double depth; // larger is nearer the viewer
    Vector3 toViewer;
};

Projected project(Vector3 p, ImposterBaker::View view, const Bounds &bounds) {
    // The lower limit of 1e-9 avoids a division by zero when the mesh is flat along an axis.
    Vector3 q = (p - bounds.min) / Vector3{std::max(bounds.size().x, 1e-9), std::max(bounds.size().y, 1e-9),
                                           std::max(bounds.size().z, 1e-9)};
    switch (view) {
    // Each view as a viewer outside sees it (nothing mirrored), nose up or up up.
    case ImposterBaker::View::Top:
        // The nose has the smallest z, so q.z = 0 puts it at the top edge of the cell.
        return {{q.x, q.z}, p.y, {0, 1, 0}};
    case ImposterBaker::View::Bottom:
        return {{1 - q.x, q.z}, -p.y, {0, -1, 0}};
    case ImposterBaker::View::Side:
        // Seen from +X, the nose points right: its q.z of 0 becomes x = 1.
        return {{1 - q.z, 1 - q.y}, p.x, {1, 0, 0}};
    case ImposterBaker::View::Front:
        break;
    }
    return {{1 - q.x, 1 - q.y}, -p.z, {0, 0, -1}};
}

// Pixel position of a cell point in a texture of two cells per side.
Vector2 texturePoint(Vector2 cellPoint, ImposterBaker::View view, double cellSize) {
    // The enum order fixes the layout: Top 0 and Bottom 1 fill the upper row, Side 2 and Front 3
    // the lower one. Reordering View moves the pictures.
    int index = int(view);
    // Maps 0...1 to 0.03...0.97. The middle of the Side cell at cellSize 128 lands at (64, 128 +
    // 64) = (64, 192).
    Vector2 inset = cellPoint * (1 - 2 * MARGIN) + Vector2{MARGIN, MARGIN};
    return Vector2{double(index % 2), double(index / 2)} * cellSize + inset * cellSize;
}

// Flips v because uvs count from the bottom and rows from the top. A uv of exactly 1 would index
// one past the last texel, so the clamp is needed; uvs further out take the border texel instead
// of repeating.
const uint8_t *sample(const Image &image, Vector2 uv) {
    int x = std::clamp(int(uv.x * image.width), 0, image.width - 1);
    int y = std::clamp(int((1 - uv.y) * image.height), 0, image.height - 1);
    return image.pixel(x, y);
}

// Half the size, averaging only the covered samples of each 2 x 2 so that silhouettes do not take
// on the empty background's black; a pixel counts as covered when half its samples are.
Image halfOfCovered(const Image &image) {
    Image half{image.width / 2, image.height / 2, std::vector<uint8_t>(image.pixels.size() / 4, 0)};
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x) {
            int sum[3] = {0, 0, 0}, n = 0;
            for (int s = 0; s < 4; ++s) {
                const uint8_t *p = image.pixel(2 * x + s % 2, 2 * y + s / 2);
                if (p[3] == 0)
                    continue;
                for (int c = 0; c < 3; ++c)
                    sum[c] += p[c];
                ++n;
            }
            // A pixel with fewer than two covered samples stays transparent, for fillBackground to
            // paint later.
            if (n < 2)
                continue;
            uint8_t *out = half.pixel(x, y);
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t(sum[c] / n);
            out[3] = 255;
        }
    return half;
}

// Grows the covered pixels (alpha set) by a few texels, then paints the rest of each cell with the
// cell's mean colour, and makes everything opaque.
void fillBackground(Image &image, int cellSize) {
    constexpr int GROWTH = 4;
    for (int step = 0; step < GROWTH; ++step) {
        // Each step reads image and writes next, so coverage grows by exactly one ring. Writing in
        // place would let a colour run on across the row in a single step.
        Image next = image;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                if (image.pixel(x, y)[3] != 0)
                    continue;
                int sum[3] = {0, 0, 0}, n = 0;
                for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                    int nx = x + dx, ny = y + dy;
                    // Stay inside the cell: its neighbour is another view.
                    if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height ||
                        nx / cellSize != x / cellSize || ny / cellSize != y / cellSize ||
                        image.pixel(nx, ny)[3] == 0)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += image.pixel(nx, ny)[c];
                    ++n;
                }
                if (n == 0)
                    continue;
                uint8_t *to = next.pixel(x, y);
                for (int c = 0; c < 3; ++c)
                    to[c] = uint8_t(sum[c] / n);
                to[3] = 255;
            }
        image = std::move(next);
    }
    // The mean is taken over the covered pixels, grown ones included; a cell without any turns
    // black. The loops assume that the image sides are multiples of cellSize.
    for (int cy = 0; cy < image.height; cy += cellSize)
        for (int cx = 0; cx < image.width; cx += cellSize) {
            double sum[3] = {0, 0, 0};
            int n = 0;
            for (int y = cy; y < cy + cellSize; ++y)
                for (int x = cx; x < cx + cellSize; ++x)
                    if (image.pixel(x, y)[3] != 0) {
                        for (int c = 0; c < 3; ++c)
                            sum[c] += image.pixel(x, y)[c];
                        ++n;
                    }
            for (int y = cy; y < cy + cellSize; ++y)
                for (int x = cx; x < cx + cellSize; ++x) {
                    uint8_t *p = image.pixel(x, y);
                    if (p[3] == 0)
                        for (int c = 0; c < 3; ++c)
                            p[c] = uint8_t(n ? sum[c] / n : 0);
                    p[3] = 255;
                }
        }
}

} // namespace

// The largest component wins, with ties going to Y, then X. Left faces share Side and rear faces
// share Front, as there is no picture of their own; (-0.9, 0.1, 0.3) gives Side. A zero normal
// gives Top.
ImposterBaker::View ImposterBaker::viewFacing(Vector3 n) {
    double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
    if (ay >= ax && ay >= az)
        return n.y >= 0 ? View::Top : View::Bottom;
    return ax >= az ? View::Side : View::Front;
}

Vector2 ImposterBaker::uv(Vector3 position, View view, const Bounds &bounds) {
    // A cell size of 0.5 makes the two-by-two grid span 0...1; the y flip then turns rows from the
    // top into OBJ's v from the bottom.
    Vector2 p = texturePoint(project(position, view, bounds).cell, view, 0.5);
    return {p.x, 1 - p.y};
}

Image ImposterBaker::render(const TriangleMesh &mesh, const Image &diffuse, const Bounds &bounds,
                            int cellSize) {
    // Drawn at twice the size and averaged down, for smooth silhouettes.
    int size = cellSize * 4;
    Image image{size, size, std::vector<uint8_t>(std::size_t(size) * std::size_t(size) * 4, 0)};
    // One depth buffer serves all the views because each draws into its own cell. Starting at
    // minus infinity lets the first surface through whatever its depth.
    std::vector<double> depth(std::size_t(size) * std::size_t(size),
                              -std::numeric_limits<double>::infinity());
    for (View view : VIEWS)
        for (const Submesh &submesh : mesh.submeshes)
            for (std::size_t i = 0; i + 2 < submesh.indices.size(); i += 3) {
                std::array<const MeshVertex *, 3> v{&mesh.vertices[submesh.indices[i]],
                                                    &mesh.vertices[submesh.indices[i + 1]],
                                                    &mesh.vertices[submesh.indices[i + 2]]};
                std::array<Projected, 3> p;
                std::array<Vector2, 3> screen;
                for (std::size_t k = 0; k < 3; ++k) {
                    p[k] = project(v[k]->position, view, bounds);
                    screen[k] = texturePoint(p[k].cell, view, cellSize * 2.0);
                }
                Rasterizer::fill(
                    screen[0], screen[1], screen[2], size, size,
                    [&](int x, int y, double w0, double w1, double w2) {
                        double d = w0 * p[0].depth + w1 * p[1].depth + w2 * p[2].depth;
                        double &stored = depth[std::size_t(y) * std::size_t(size) + std::size_t(x)];
                        // Larger depth is nearer, so only strictly nearer samples replace a pixel;
                        // at equal depth the triangle drawn first stays.
                        if (d <= stored)
                            return;
                        stored = d;
                        Vector2 uv = v[0]->uv * w0 + v[1]->uv * w1 + v[2]->uv * w2;
                        Vector3 n = (v[0]->normal * w0 + v[1]->normal * w1 + v[2]->normal * w2).normalized();
                        // Shading runs from 0.55 for a surface seen edge-on to 1 for one facing
                        // the viewer. The absolute value lights a normal pointing away the same
                        // way. toViewer depends on the view alone, so any corner's copy will do.
                        double light = 0.55 + 0.45 * std::abs(n.dot(p[0].toViewer));
                        const uint8_t *texel = sample(diffuse, uv);
                        uint8_t *out = image.pixel(x, y);
                        for (int c = 0; c < 3; ++c)
                            out[c] = uint8_t(std::min(255.0, texel[c] * light));
                        out[3] = 255;
                    });
            }
    Image half = halfOfCovered(image);
    fillBackground(half, cellSize);
    return half;
}

TriangleMesh ImposterBaker::mesh(const std::vector<Triangle> &triangles, const Bounds &bounds,
                                 const MeshMaterial &material) {
    TriangleMesh mesh;
    mesh.materials.push_back(material);
    for (const Triangle &t : triangles) {
        // The normal follows the winding and is shared by the three corners, giving flat shading.
        // Triangles need a non-zero area for it to mean anything, which coarseTriangles ensures.
        Vector3 normal = (t[1] - t[0]).cross(t[2] - t[0]).normalized();
        // One view is chosen for the whole triangle; choosing per corner could stretch its uvs
        // across several cells.
        View view = viewFacing(normal);
        std::array<MeshVertex, 3> corners;
        for (std::size_t k = 0; k < 3; ++k)
            corners[k] = {t[k], normal, uv(t[k], view, bounds)};
        mesh.addTriangle(material.name, corners[0], corners[1], corners[2]);
    }
    mesh.weld();
    return mesh;
}

} // namespace qz::models
