#pragma once

#include "Math/Intersection/BoundingSphere.h"
#include "Math/Intersection/Occluder.h"
#include "Math/Intersection/Plane.h"

#include <vector>

namespace qz {

struct CullingVolume {
    std::vector<Plane> planes;
    std::vector<Occluder> occluders;

    // False only when the sphere lies wholly outside a plane or wholly behind an occluder's horizon.
    bool isVisible(const BoundingSphere &sphere) const;
};

} // namespace qz
