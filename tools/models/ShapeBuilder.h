#pragma once

#include "SourceMesh.h"

#include <array>
#include <string>
#include <vector>

namespace qz::models {

// Flat-coloured solids for the models that have no source file.
class ShapeBuilder {
public:
    // A cross-section of a loft: a rounded rectangle around (0, centerY) at z.
    struct Section {
        double z, centerY, halfWidth, halfHeight;
    };

    explicit ShapeBuilder(std::string part = {}) : part(std::move(part)) {}

    void setPart(std::string name) { part = std::move(name); }
    // A box around center with three perpendicular half-axes.
    void cuboid(Vector3 center, const std::array<Vector3, 3> &halfAxes, Color color);
    void box(Vector3 center, Vector3 halfSize, Color color);
    // A square bar from a to b.
    void beam(Vector3 a, Vector3 b, double halfWidth, Color color);
    // A closed body through sections in increasing z, smooth around, capped at both ends.
    void loft(const std::vector<Section> &sections, Color color);

    SourceMesh take() { return std::move(mesh); }

private:
    SourceMesh mesh;
    std::string part;

    void triangle(Vector3 a, Vector3 b, Vector3 c, Vector3 na, Vector3 nb, Vector3 nc, Color color);
};

} // namespace qz::models
