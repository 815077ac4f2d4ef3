/*
 * Generates triangles for boxes, bars and lofted bodies and collects them in one mesh. Boxes and
 * bars both reduce to a cuboid given by half-axes, while a loft joins rings of points computed
 * from its sections. Everything ends in one helper that stamps each triangle with the current part
 * name. Faces are wound counter-clockwise seen from outside, matching their normals.
 */
#include "ShapeBuilder.h"

#include <cmath>

namespace qz::models {

namespace {

constexpr int LOFT_SIDES = 16;
// Superellipse exponent of loft sections: between an ellipse (2) and a rectangle.
constexpr double ROUNDNESS = 3;

// pow gives NaN for a negative base with a fractional exponent, so the sign is taken off and put
// back: -0.125 to the power 2/3 becomes -0.25.
double signedPower(double value, double exponent) {
    return std::copysign(std::pow(std::abs(value), exponent), value);
}

} // namespace

// The image index keeps its default of -1, which marks the triangle as flat-coloured, and its uvs
// are not set here.
void ShapeBuilder::triangle(Vector3 a, Vector3 b, Vector3 c, Vector3 na, Vector3 nb, Vector3 nc,
                            Color color) {
    SourceTriangle t;
    t.position[0] = a;
    t.position[1] = b;
    t.position[2] = c;
    t.normal[0] = na;
    t.normal[1] = nb;
    t.normal[2] = nc;
    t.color = color;
    t.part = part;
    mesh.triangles.push_back(t);
}

void ShapeBuilder::cuboid(Vector3 center, const std::array<Vector3, 3> &halfAxes, Color color) {
    for (std::size_t i = 0; i < 3; ++i)
        for (double sign : {-1.0, 1.0}) {
            const Vector3 &j = halfAxes[(i + 1) % 3], &k = halfAxes[(i + 2) % 3];
            Vector3 faceCenter = center + halfAxes[i] * sign;
            Vector3 normal = (halfAxes[i] * sign).normalized();
            std::array<Vector3, 4> corners{faceCenter - j - k, faceCenter + j - k, faceCenter + j + k,
                                           faceCenter - j + k};
            // The corner loop follows j and k, so it turns the wrong way on one face of each
            // opposite pair. Swapping two opposite corners reverses it without moving the face.
            if ((corners[1] - corners[0]).cross(corners[2] - corners[0]).dot(normal) < 0)
                std::swap(corners[1], corners[3]);
            triangle(corners[0], corners[1], corners[2], normal, normal, normal, color);
            triangle(corners[0], corners[2], corners[3], normal, normal, normal, color);
        }
}

void ShapeBuilder::box(Vector3 center, Vector3 halfSize, Color color) {
    cuboid(center, {Vector3{halfSize.x, 0, 0}, Vector3{0, halfSize.y, 0}, Vector3{0, 0, halfSize.z}}, color);
}

// The ends are cut square exactly at a and b, which must differ because their difference gives the
// direction.
void ShapeBuilder::beam(Vector3 a, Vector3 b, double halfWidth, Color color) {
    Vector3 axis = (b - a) * 0.5;
    Vector3 direction = axis.normalized();
    // The helper axis must not be parallel to the bar, or the cross product vanishes. Bars within
    // about 26 degrees of vertical, such as a mast, therefore use X in place of Y.
    Vector3 side =
        (std::abs(direction.y) < 0.9 ? Vector3::unitY() : Vector3::unitX()).cross(direction).normalized();
    Vector3 up = direction.cross(side);
    cuboid((a + b) * 0.5, {axis, side * halfWidth, up * halfWidth}, color);
}

// Needs at least one section, since the caps read the first and the last.
void ShapeBuilder::loft(const std::vector<Section> &sections, Color color) {
    auto ring = [&](const Section &s) {
        std::array<std::pair<Vector3, Vector3>, LOFT_SIDES> points; // position, normal
        for (int i = 0; i < LOFT_SIDES; ++i) {
            double angle = 2 * M_PI * i / LOFT_SIDES, c = std::cos(angle), sn = std::sin(angle);
            // The exponent 2/3 makes the cubes of x / halfWidth and y / halfHeight add up to 1. At
            // 45 degrees the factor is about 0.79 instead of an ellipse's 0.71, which pushes the
            // corners out.
            Vector3 p{s.halfWidth * signedPower(c, 2 / ROUNDNESS),
                      s.centerY + s.halfHeight * signedPower(sn, 2 / ROUNDNESS), s.z};
            // The gradient of that curve, scaled to unit length; taper along z is ignored. The
            // lower limit avoids dividing by zero where a section shrinks to a point.
            Vector3 n = Vector3{signedPower(c, 2 - 2 / ROUNDNESS) / std::max(s.halfWidth, 1e-6),
                                signedPower(sn, 2 - 2 / ROUNDNESS) / std::max(s.halfHeight, 1e-6), 0}
                            .normalized();
            points[std::size_t(i)] = {p, n};
        }
        return points;
    };
    for (std::size_t s = 0; s + 1 < sections.size(); ++s) {
        auto a = ring(sections[s]), b = ring(sections[s + 1]);
        for (std::size_t i = 0; i < LOFT_SIDES; ++i) {
            std::size_t j = (i + 1) % LOFT_SIDES;
            // Rings run counter-clockwise seen from +Z, so these face away from the axis.
            triangle(a[i].first, a[j].first, b[j].first, a[i].second, a[j].second, b[j].second, color);
            triangle(a[i].first, b[j].first, b[i].first, a[i].second, b[j].second, b[i].second, color);
        }
    }
    // Caps get their own flat normals, so the rim stays a hard edge. The front one looks along -Z
    // and needs its fan reversed.
    for (bool front : {true, false}) {
        const Section &s = front ? sections.front() : sections.back();
        auto r = ring(s);
        Vector3 center{0, s.centerY, s.z}, normal{0, 0, front ? -1.0 : 1.0};
        for (std::size_t i = 0; i < LOFT_SIDES; ++i) {
            std::size_t j = (i + 1) % LOFT_SIDES;
            if (front)
                triangle(center, r[j].first, r[i].first, normal, normal, normal, color);
            else
                triangle(center, r[i].first, r[j].first, normal, normal, normal, color);
        }
    }
}

} // namespace qz::models
