/*
 * Owns the root node and forwards insertions and box queries to it, where the recursion happens.
 */
#include "Math/Intersection/Octree.h"

namespace qz {

Octree::Octree(const AABB &bounds) : root_(std::make_shared<OctreeNode>(bounds)) {}

std::shared_ptr<OctreeNode> Octree::add(std::any element, const Vector3 &position) {
    return root_->add(std::move(element), position);
}

std::optional<std::vector<std::any>> Octree::elements(const AABB &box) const {
    return root_->elements(box);
}

} // namespace qz
