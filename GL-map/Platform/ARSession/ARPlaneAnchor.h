#pragma once

#include "Platform/ARSession/ARAnchor.h"

namespace qz {

// A detected flat surface. Its transform puts the plane in the anchor's x-z plane, +y its normal.
class ARPlaneAnchor : public ARAnchor {
public:
    enum class Alignment { horizontal };

    ARPlaneAnchor(const Matrix4 &transform, Vector3 center, Vector3 extent,
                  std::uint64_t identifier = nextIdentifier())
        : ARAnchor(transform, identifier), center_(center), extent_(extent) {}

    Alignment alignment() const { return Alignment::horizontal; }
    // Middle of the detected area, in anchor coordinates.
    Vector3 center() const { return center_; }
    // Width (x) and length (z) of the detected area in metres; y is 0.
    Vector3 extent() const { return extent_; }

private:
    Vector3 center_;
    Vector3 extent_;
};

} // namespace qz
