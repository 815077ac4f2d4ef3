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
    static constexpr double TABLE_WIDTH = 1.6;
    static constexpr double TABLE_DEPTH = 1.0;
    // Where the table's middle lies on the plane y = 0.
    static constexpr double TABLE_CENTER_X = 0.1;
    static constexpr double TABLE_CENTER_Z = -0.05;
    // The cells of the marker from its top-left, 1 for white: id 0 of OpenCV's 4 x 4 ArUco dictionary
    // inside its one-cell black border.
    static constexpr std::array<std::array<int, 4>, 4> MARKER_CELLS{
        {{1, 0, 1, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 0}}};

    explicit SimulatedTabletop(double markerSize);

    // Packed RGB rows of the camera's image (its image resolution), samplesPerAxis² samples a pixel.
    std::vector<std::uint8_t> render(const ARCamera &camera, int samplesPerAxis = 1) const;
    // The colour of the scene along one world-space ray.
    std::array<double, 3> colorAlongRay(Vector3 origin, Vector3 direction) const;
    // Corners of the table's texture (marker cells, paper, wood knots) as world points.
    const std::vector<Vector3> &featurePoints() const { return featurePoints_; }
    double markerSize() const { return markerSize_; }

private:
    // The lit table top at a world point on it.
    std::array<double, 3> tableColor(double x, double z) const;
    std::array<double, 3> woodColor(double x, double z) const;
    void paintWood();

    double markerSize_;
    std::vector<Vector3> featurePoints_;
    // The wood, one texel a millimetre over the whole table.
    std::vector<std::uint8_t> wood_;
};

} // namespace qz
