#pragma once

#include "Math/Intersection/BoundingSphere.h"
#include "Math/Transform.h"

#include <memory>

namespace qz {

class ARProjection;
class Marker;

// An aircraft on the table map: the globe marker it stands for, and its own placement in table
// units, which the AR draw puts in place of the marker's globe placement.
class ARMarker {
public:
    // AR markers are drawn at this share of their natural size (0.0008 / 1.4).
    static constexpr double TABLE_SCALE = 0.0005714285714285715;
    static constexpr double INITIAL_RADIUS = 0.1;

    explicit ARMarker(std::shared_ptr<Marker> mapMarker);

    const std::shared_ptr<Marker> &mapMarker() const { return mapMarker_; }
    Transform &transform() { return transform_; }
    const Transform &transform() const { return transform_; }
    const BoundingSphere &boundingSphere() const { return boundingSphere_; }

    // Places the marker on the table from its globe marker: heading and pitch (roll is not shown),
    // the table scale and the projection's position of its coordinate at its height.
    void place(const ARProjection &projection);

private:
    std::shared_ptr<Marker> mapMarker_;
    Transform transform_;
    BoundingSphere boundingSphere_{Vector3::zero(), INITIAL_RADIUS};
};

} // namespace qz
