/*
 * Builds a procedural table scene and draws it by casting rays on the CPU. The constructor paints
 * the wood once into a texture and collects the points where the picture has corners, using the
 * same joint and knot functions as the painting so that both agree. render() turns each pixel
 * sample into a ray, colorAlongRay() decides between wall, table and floor, and tableColor() picks
 * marker, paper or wood. All variation comes from a hash of integers, so each table of the same
 * marker size looks the same.
 */
#include "Platform/ARSession/SimulatedTabletop.h"

#include <algorithm>
#include <cmath>

#include <numbers>

namespace qz {

namespace {

// One texel a millimetre gives 1600 x 1000 texels.
constexpr int TEXELS_PER_METRE = 1000;
constexpr int WOOD_WIDTH = static_cast<int>(SimulatedTabletop::TABLE_WIDTH * TEXELS_PER_METRE);
constexpr int WOOD_DEPTH = static_cast<int>(SimulatedTabletop::TABLE_DEPTH * TEXELS_PER_METRE);
// Eight planks of 0.125 m fill the table's depth of 1 m exactly, so width, count and depth have to
// change together.
constexpr double PLANK_WIDTH = 0.125;
constexpr int PLANK_COUNT = 8;
constexpr double SEAM_HALF_WIDTH = 0.0015;
constexpr double FLOOR_HEIGHT = -0.75;
// An A4 sheet, the long side along z.
constexpr double PAPER_WIDTH = 0.21;
constexpr double PAPER_DEPTH = 0.297;

using Color = std::array<double, 3>;
constexpr Color WOOD{0.62, 0.42, 0.25};
constexpr Color SEAM{0.22, 0.13, 0.07};
constexpr Color PAPER{0.93, 0.93, 0.91};
constexpr Color INK{0.07, 0.07, 0.08};
constexpr Color WALL{0.74, 0.73, 0.69};
constexpr Color FLOOR_LIGHT{0.42, 0.40, 0.37};
constexpr Color FLOOR_DARK{0.33, 0.31, 0.28};

// A fixed pseudo-random number in 0...1 for an integer.
double hash(int n) {
    // Unsigned arithmetic wraps by definition, so the overflow in the products is harmless and the
    // result is repeatable.
    auto h = static_cast<std::uint32_t>(n) * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    // The low 24 bits over 2^24: 0 can come out, 1 cannot.
    return (h & 0xffffff) / double(0x1000000);
}

Color scaled(Color c, double s) {
    return {c[0] * s, c[1] * s, c[2] * s};
}

// Light on the table from a lamp above and behind the marker, at a world point of the table.
double lampAt(double x, double z) {
    // Full light, 1.0, falls at (0.2, -0.2) and fades towards 0.8 far away; the marker's centre
    // gets about 0.97.
    const double dx = x - 0.2;
    const double dz = z + 0.2;
    return 0.8 + 0.2 * std::exp(-(dx * dx + dz * dz) / 0.5);
}

// Where the plank's end joint lies, in metres from the table's west edge.
double jointOf(int plank) {
    // Between 0.3 and 1.3 m on a table 1.6 m wide, so a joint stays clear of the outer edges.
    return 0.3 + 1.0 * hash(plank + 17);
}

// The centre is in metres from the table's west and north edges. The radius is measured across the
// plank; along it the knot is drawn 1.6 times as long.
struct Knot {
    double u, v, radius;
};

// The centre keeps at least 0.3 of a plank, 37.5 mm, from either seam and the radius stays below
// 14 mm, so a knot never crosses into the next plank.
Knot knotOf(int plank, int k) {
    return {0.1 + 1.4 * hash(plank * 7 + k + 101),
            (plank + 0.3 + 0.4 * hash(plank * 5 + k + 55)) * PLANK_WIDTH,
            0.008 + 0.006 * hash(plank + k * 3 + 9)};
}

} // namespace

SimulatedTabletop::SimulatedTabletop(double markerSize) : markerSize_(markerSize) {
    paintWood();
    const double west = TABLE_CENTER_X - TABLE_WIDTH / 2;
    const double north = TABLE_CENTER_Z - TABLE_DEPTH / 2;
    for (int plank = 0; plank < PLANK_COUNT; ++plank) {
        const double joint = west + jointOf(plank);
        // The joint meets the plank's two long seams here, which gives two corners in the picture.
        featurePoints_.push_back({joint, 0, north + plank * PLANK_WIDTH});
        featurePoints_.push_back({joint, 0, north + (plank + 1) * PLANK_WIDTH});
        for (int k = 0; k < 2; ++k) {
            const Knot knot = knotOf(plank, k);
            featurePoints_.push_back({west + knot.u, 0, north + knot.v});
        }
    }
    // The paper hides the wood's corners under it.
    std::erase_if(featurePoints_, [](const Vector3 &p) {
        return std::abs(p.x) < PAPER_WIDTH / 2 && std::abs(p.z) < PAPER_DEPTH / 2;
    });
    for (const double sx : {-1.0, 1.0}) {
        for (const double sz : {-1.0, 1.0}) {
            featurePoints_.push_back(
                {TABLE_CENTER_X + sx * TABLE_WIDTH / 2, 0, TABLE_CENTER_Z + sz * TABLE_DEPTH / 2});
            featurePoints_.push_back({sx * PAPER_WIDTH / 2, 0, sz * PAPER_DEPTH / 2});
        }
    }
    // Four cells of pattern and one of border on each side make six. These points come after the
    // erase above, which would remove those lying on the paper.
    const double cell = markerSize_ / 6;
    for (int row = 0; row <= 6; ++row) {
        for (int column = 0; column <= 6; ++column) {
            if (row == 0 || row == 6 || column == 0 || column == 6 ||
                (row > 1 && row < 6 && column > 1 && column < 6)) {
                featurePoints_.push_back(
                    {-markerSize_ / 2 + column * cell, 0, -markerSize_ / 2 + row * cell});
            }
        }
    }
}

// Bakes the grain, knots and seams into bytes, so that a ray only has to interpolate and runs none
// of the sines and hashes of woodColor().
void SimulatedTabletop::paintWood() {
    wood_.resize(static_cast<std::size_t>(WOOD_WIDTH) * WOOD_DEPTH * 3);
    for (int row = 0; row < WOOD_DEPTH; ++row) {
        for (int column = 0; column < WOOD_WIDTH; ++column) {
            const double u = (column + 0.5) / TEXELS_PER_METRE;
            const double v = (row + 0.5) / TEXELS_PER_METRE;
            // The lamp is painted in; the paper is lit as it is drawn.
            const Color c = scaled(woodColor(u, v), lampAt(u + TABLE_CENTER_X - TABLE_WIDTH / 2,
                                                           v + TABLE_CENTER_Z - TABLE_DEPTH / 2));
            std::uint8_t *texel = &wood_[(static_cast<std::size_t>(row) * WOOD_WIDTH + column) * 3];
            for (int i = 0; i < 3; ++i) {
                // Adding 0.5 before the cast rounds to the nearest byte; 1.0 becomes 255.5 and is
                // cut to 255.
                texel[i] = static_cast<std::uint8_t>(std::clamp(c[i], 0.0, 1.0) * 255 + 0.5);
            }
        }
    }
}

// u runs east from the table's west edge, v south from its north edge.
Color SimulatedTabletop::woodColor(double u, double v) const {
    // The clamp keeps a v on the south edge, 1.0, in plank 7 and not in a plank 8. For v = 0.3 the
    // plank is 2 and the distance across it 0.05.
    const int plank = std::clamp(static_cast<int>(v / PLANK_WIDTH), 0, PLANK_COUNT - 1);
    const double across = v - plank * PLANK_WIDTH;
    if (across < SEAM_HALF_WIDTH || across > PLANK_WIDTH - SEAM_HALF_WIDTH ||
        std::abs(u - jointOf(plank)) < SEAM_HALF_WIDTH) {
        return SEAM;
    }
    // Boards on either side of a joint are different cuts.
    const int board = plank * 2 + (u > jointOf(plank) ? 1 : 0);
    const double tone = 0.85 + 0.3 * hash(board);
    // Seventy streaks a metre across the plank, bent by up to 4 mm along it, with a phase of its
    // own for the board.
    const double grain =
        std::sin((v + 0.004 * std::sin(u * 9 + board)) * 2 * std::numbers::pi * 70 + hash(board + 3) * 10);
    double shade = tone * (0.92 + 0.08 * grain);
    for (int k = 0; k < 2; ++k) {
        const Knot knot = knotOf(plank, k);
        const double du = (u - knot.u) / (knot.radius * 1.6);
        const double dv = (v - knot.v) / knot.radius;
        const double d = std::sqrt(du * du + dv * dv);
        if (d < 1) {
            // The factor rises from 0.45 in the middle to 0.75 at the rim, so the knot keeps a
            // visible edge.
            shade *= 0.45 + 0.3 * d * d;
        }
    }
    return scaled(WOOD, shade);
}

Color SimulatedTabletop::tableColor(double x, double z) const {
    const double half = markerSize_ / 2;
    // The layers are tested from the top down: marker, paper, wood. The strict comparison also
    // keeps the cell numbers within 0 to 5; a quarter of the edge left of the centre is 0.25 * 6 =
    // 1.5, column 1.
    if (std::abs(x) < half && std::abs(z) < half) {
        const int column = static_cast<int>((x + half) / markerSize_ * 6);
        const int row = static_cast<int>((z + half) / markerSize_ * 6);
        // The range tests must come before the lookup, as border cells have no entry in
        // MARKER_CELLS.
        const bool white =
            row >= 1 && row <= 4 && column >= 1 && column <= 4 && MARKER_CELLS[row - 1][column - 1] == 1;
        return scaled(white ? PAPER : INK, lampAt(x, z));
    }
    if (std::abs(x) < PAPER_WIDTH / 2 && std::abs(z) < PAPER_DEPTH / 2) {
        return scaled(PAPER, lampAt(x, z));
    }
    // From world to wood coordinates; the marker's centre is at u = 0.7, v = 0.55.
    const double u = x - (TABLE_CENTER_X - TABLE_WIDTH / 2);
    const double v = z - (TABLE_CENTER_Z - TABLE_DEPTH / 2);
    // Bilinear between the texel centres.
    const double fu = std::clamp(u * TEXELS_PER_METRE - 0.5, 0.0, WOOD_WIDTH - 1.001);
    // Stopping just short of the last texel leaves a neighbour to the right and below to read: the
    // largest row is 998, its neighbour 999.
    const double fv = std::clamp(v * TEXELS_PER_METRE - 0.5, 0.0, WOOD_DEPTH - 1.001);
    const int iu = static_cast<int>(fu);
    const int iv = static_cast<int>(fv);
    const double au = fu - iu;
    const double av = fv - iv;
    const std::uint8_t *t00 = &wood_[(static_cast<std::size_t>(iv) * WOOD_WIDTH + iu) * 3];
    const std::uint8_t *t01 = t00 + static_cast<std::size_t>(WOOD_WIDTH) * 3;
    // The weights add up to 1/255, which turns the bytes back into 0 to 1 in the same step.
    const double w00 = (1 - au) * (1 - av) / 255;
    const double w10 = au * (1 - av) / 255;
    const double w01 = (1 - au) * av / 255;
    const double w11 = au * av / 255;
    Color c;
    for (int i = 0; i < 3; ++i) {
        c[i] = t00[i] * w00 + t00[i + 3] * w10 + t01[i] * w01 + t01[i + 3] * w11;
    }
    return c;
}

Color SimulatedTabletop::colorAlongRay(Vector3 origin, Vector3 direction) const {
    // Level and rising rays never reach the table or floor from above; returning here also keeps
    // zero out of the divisions below.
    if (direction.y >= 0) {
        return WALL;
    }
    // The ray meets y = 0 here: from a height of 0.4 with direction.y = -0.8, t is 0.5. The
    // direction needs no unit length, as t makes up for it.
    const double t = -origin.y / direction.y;
    const double x = origin.x + direction.x * t;
    const double z = origin.z + direction.z * t;
    if (t > 0 && std::abs(x - TABLE_CENTER_X) <= TABLE_WIDTH / 2 &&
        std::abs(z - TABLE_CENTER_Z) <= TABLE_DEPTH / 2) {
        return tableColor(x, z);
    }
    const double floorT = (FLOOR_HEIGHT - origin.y) / direction.y;
    // floor() and not a bare cast, which would merge the tiles on both sides of zero: -0.1 / 0.3
    // belongs to tile -1, not 0.
    const int tileX = static_cast<int>(std::floor((origin.x + direction.x * floorT) / 0.3));
    const int tileZ = static_cast<int>(std::floor((origin.z + direction.z * floorT) / 0.3));
    return ((tileX + tileZ) & 1) ? FLOOR_DARK : FLOOR_LIGHT;
}

std::vector<std::uint8_t> SimulatedTabletop::render(const ARCamera &camera, int samplesPerAxis) const {
    const int width = static_cast<int>(camera.imageResolution.x);
    const int height = static_cast<int>(camera.imageResolution.y);
    if (width < 1 || height < 1 || samplesPerAxis < 1) {
        return {};
    }
    const Vector3 origin = camera.transform * Vector3::zero();
    const Matrix3 rotation = camera.transform.rotation();
    const Matrix3 &k = camera.intrinsics;
    const double weight = 1.0 / (samplesPerAxis * samplesPerAxis);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            Color sum{};
            for (int sy = 0; sy < samplesPerAxis; ++sy) {
                for (int sx = 0; sx < samplesPerAxis; ++sx) {
                    // Samples sit in the middle of equal parts of the pixel: at 0.5 for one an
                    // axis, at 0.25 and 0.75 for two.
                    const double u = px + (sx + 0.5) / samplesPerAxis;
                    const double v = py + (sy + 0.5) / samplesPerAxis;
                    // Undoes the pinhole projection. Image rows run down while the camera's y runs
                    // up, hence the minus, and the camera looks along its -z.
                    const Vector3 direction =
                        rotation * Vector3{(u - k.m31) / k.m11, -(v - k.m32) / k.m22, -1};
                    const Color c = colorAlongRay(origin, direction);
                    for (int i = 0; i < 3; ++i) {
                        sum[i] += c[i] * weight;
                    }
                }
            }
            std::uint8_t *pixel = &pixels[(static_cast<std::size_t>(py) * width + px) * 3];
            for (int i = 0; i < 3; ++i) {
                pixel[i] = static_cast<std::uint8_t>(std::clamp(sum[i], 0.0, 1.0) * 255 + 0.5);
            }
        }
    }
    return pixels;
}

} // namespace qz
