#pragma once

#include "Math/Intersection/AABB.h"
#include "Math/Intersection/OctreeNode.h"

#include <any>
#include <memory>
#include <optional>
#include <vector>

namespace qz {

// Files payloads of any type under 3D positions and finds those inside a box.
class Octree {
public:
    explicit Octree(const AABB &bounds);

    const std::shared_ptr<OctreeNode> &root() const { return root_; }

    // The leaf that now holds the element; null for a position outside the tree's bounds.
    std::shared_ptr<OctreeNode> add(std::any element, const Vector3 &position);
    // Payloads inside the box, in tree order; none when there are none.
    std::optional<std::vector<std::any>> elements(const AABB &box) const;

private:
    std::shared_ptr<OctreeNode> root_;
};

} // namespace qz
