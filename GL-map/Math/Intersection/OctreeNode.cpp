/*
 * Stores payloads in a tree of boxes in which a leaf holds one distinct position with all payloads
 * filed there. Adding a second position splits the leaf into eight halved boxes, moves its
 * contents down and retries, so payloads live only in leaves. Queries walk the children in a fixed
 * order and join what they find.
 */
#include "Math/Intersection/OctreeNode.h"

#include "Support/Log.h"

#include <array>
#include <charconv>
#include <string>

namespace qz {

namespace {
std::string text(double value) {
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // to_chars writes no terminator, so result.ptr marks the end of the text.
    return std::string(buffer.data(), result.ptr);
}

std::string text(const Vector3 &v) {
    return "(" + text(v.x) + ", " + text(v.y) + ", " + text(v.z) + ")";
}
} // namespace

OctreeNode::ChildrenIterator::reference OctreeNode::ChildrenIterator::operator*() const {
    return (*children)[index];
}

// This order, front before back, left before right and top before bottom, decides who gets a point
// on a shared face and how query results are ordered. Any index outside 0...6 gives the last
// child.
const std::shared_ptr<OctreeNode> &OctreeNode::Children::operator[](int index) const {
    switch (index) {
    case 0:
        return frontLeftTop;
    case 1:
        return frontLeftBottom;
    case 2:
        return frontRightTop;
    case 3:
        return frontRightBottom;
    case 4:
        return backLeftTop;
    case 5:
        return backLeftBottom;
    case 6:
        return backRightTop;
    default:
        return backRightBottom;
    }
}

OctreeNode::OctreeNode(const AABB &bounds) : bounds_(bounds) {}

std::shared_ptr<OctreeNode> OctreeNode::add(std::any element, const Vector3 &position) {
    if (!bounds_.contains(position)) {
        return nullptr;
    }
    // In a box 0...8, (1, 1, 1) and then (6, 6, 6) part after one split. Closer positions split
    // repeatedly until different children take them.
    if (type_ == NodeType::leaf) {
        if (!point_) {
            elements_ = std::vector<std::any>{std::move(element)};
            point_ = position;
            // Requires that the node is owned by a shared_ptr, as the root and all children are.
            return shared_from_this();
        }
        // Exact equality: payloads at the same position share a leaf, since splitting could never
        // separate them.
        if (*point_ == position) {
            elements_->push_back(std::move(element));
            return shared_from_this();
        }
        subdivide();
        return add(std::move(element), position);
    }
    // A position on a face shared by several children goes to the first of them.
    for (const std::shared_ptr<OctreeNode> &child : *children_) {
        // Checked here so that the payload is moved once instead of copied into every refusing child.
        if (child->bounds().contains(position)) {
            return child->add(std::move(element), position);
        }
    }
    qzFatalError("Octree node contains point " + text(position) + " but no children could fit the point");
}

void OctreeNode::subdivide() {
    if (type_ == NodeType::internal) {
        qzFatalError("Subdivide called on an internal OctreeNode");
    }

    const Vector3 half = bounds_.size / 2;
    const Vector3 lowerMin = bounds_.minimum;
    // Both inner bounds are the midpoint, 8 - 4 and 0 + 4 for a box 0...8, so neighbours share a
    // face.
    const Vector3 lowerMax = bounds_.maximum - half;
    const Vector3 upperMin = bounds_.minimum + half;
    const Vector3 upperMax = bounds_.maximum;
    const auto child = [](double xMin, double xMax, double yMin, double yMax, double zMin, double zMax) {
        return std::make_shared<OctreeNode>(AABB({xMin, yMin, zMin}, {xMax, yMax, zMax}));
    };
    const double left[] = {lowerMin.x, lowerMax.x};
    const double right[] = {upperMin.x, upperMax.x};
    const double bottom[] = {lowerMin.y, lowerMax.y};
    const double top[] = {upperMin.y, upperMax.y};
    const double back[] = {lowerMin.z, lowerMax.z};
    const double front[] = {upperMin.z, upperMax.z};

    Children children;
    children.frontLeftTop = child(left[0], left[1], top[0], top[1], front[0], front[1]);
    children.frontLeftBottom = child(left[0], left[1], bottom[0], bottom[1], front[0], front[1]);
    children.frontRightTop = child(right[0], right[1], top[0], top[1], front[0], front[1]);
    children.frontRightBottom = child(right[0], right[1], bottom[0], bottom[1], front[0], front[1]);
    children.backLeftTop = child(left[0], left[1], top[0], top[1], back[0], back[1]);
    children.backLeftBottom = child(left[0], left[1], bottom[0], bottom[1], back[0], back[1]);
    children.backRightTop = child(right[0], right[1], top[0], top[1], back[0], back[1]);
    children.backRightBottom = child(right[0], right[1], bottom[0], bottom[1], back[0], back[1]);

    // The node must be internal with its children in place before the payloads are re-added; as a
    // leaf, add() would file them here again.
    type_ = NodeType::internal;
    children_ = std::move(children);

    if (!point_) {
        return;
    }
    const Vector3 point = *point_;
    // Taken out before the reset, which leaves an internal node without a point or payloads. All
    // payloads share the point, so they land together in one child.
    std::vector<std::any> elements = std::move(*elements_);
    point_.reset();
    elements_.reset();
    for (std::any &element : elements) {
        add(std::move(element), point);
    }
}

std::optional<std::vector<std::any>> OctreeNode::elements(const AABB &box) const {
    if (type_ == NodeType::leaf) {
        if (point_ && box.contains(*point_)) {
            // Returns a copy; the tree keeps its payloads.
            return elements_;
        }
        return std::nullopt;
    }
    std::vector<std::any> result;
    for (const std::shared_ptr<OctreeNode> &child : *children_) {
        std::optional<std::vector<std::any>> found;
        if (child->bounds().isContainedBy(box)) {
            // Passing the child's own bounds makes its whole subtree count as contained, so
            // nothing below is tested against the query box. A partly covered child keeps the
            // original box, and a separate one is skipped.
            found = child->elements(child->bounds());
        } else if (child->bounds().intersectsAABB(box)) {
            found = child->elements(box);
        }
        if (found) {
            result.insert(result.end(), std::make_move_iterator(found->begin()),
                          std::make_move_iterator(found->end()));
        }
    }
    // Turns an empty result into none, matching what a leaf without a hit returns.
    if (result.empty()) {
        return std::nullopt;
    }
    return result;
}

} // namespace qz
