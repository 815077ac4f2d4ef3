#pragma once

#include "Math/Projection.h"

namespace qz {

// The globe's world frame: origin at the centre, +Y through the north pole, (0, 0) on +Z, 90° east on +X.
class GlobeProjection : public Projection {
public:
    Vector3 metersToWorldPosition(const Vector2 &meters) const override;
    Vector3 latLonToWorldPosition(const LatLon &latLon,
                                  std::optional<double> height = std::nullopt) const override;
    // The origin has no direction and gives non-numbers.
    LatLon worldPositionToLatLon(const Vector3 &position) const override;
};

} // namespace qz
