#pragma once

#include "Math/Vector3.h"
#include "Platform/ARSession/ARCamera.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qz {

// A virtual wooden table with the printed marker lying on it, and a CPU renderer of our own that
// draws it as a camera sees it: each pixel's ray meets the table plane (y = 0) and samples the
// table's texture. World units are metres; the marker's centre is the origin, its top edge faces -z.
class SimulatedTabletop {
public:
    static constexpr double DEFAULT_MARKER_SIZE = 0.10;
    static constexpr double TABLE_WIDTH = 1.6;
    static constexpr double TABLE_DEPTH = 1.0;

    explicit SimulatedTabletop(double markerSize = DEFAULT_MARKER_SIZE);

    // Packed RGB rows of the camera's image (its image resolution), 2 x 2 samples a pixel.
    std::vector<std::uint8_t> render(const ARCamera &camera) const;
    // The colour of the scene along one world-space ray.
    std::array<double, 3> colorAlongRay(Vector3 origin, Vector3 direction) const;
    // Corners of the table's texture (marker cells, paper, wood knots) as world points.
    const std::vector<Vector3> &featurePoints() const { return featurePoints_; }
    double markerSize() const { return markerSize_; }

private:
    std::array<double, 3> tableColor(double x, double z) const;

    double markerSize_;
    std::vector<Vector3> featurePoints_;
};

} // namespace qz
