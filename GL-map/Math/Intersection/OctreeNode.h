#pragma once

#include "Math/Intersection/AABB.h"
#include "Math/Vector3.h"

#include <any>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace qz {

// One box of a point octree. A leaf is either empty or holds one or more payloads filed at exactly one
// position; an internal node holds nothing itself and splits its box into eight children.
class OctreeNode : public std::enable_shared_from_this<OctreeNode> {
public:
    enum class NodeType { internal, leaf };

    class Children;

    // Walks the eight children in their fixed order.
    struct ChildrenIterator {
        using iterator_category = std::forward_iterator_tag;
        using difference_type = std::ptrdiff_t;
        using value_type = std::shared_ptr<OctreeNode>;
        using pointer = const value_type *;
        using reference = const value_type &;

        int index = 0;
        const Children *children = nullptr;

        reference operator*() const;
        pointer operator->() const { return &**this; }
        ChildrenIterator &operator++() {
            ++index;
            return *this;
        }
        ChildrenIterator operator++(int) {
            ChildrenIterator previous = *this;
            ++index;
            return previous;
        }
        friend bool operator==(const ChildrenIterator &a, const ChildrenIterator &b) {
            return a.index == b.index && a.children == b.children;
        }
    };

    // Left/right split x, bottom/top split y, back/front split z (lower/upper halves). Every walk over the
    // children uses the declaration order.
    class Children {
    public:
        static constexpr int COUNT = 8;

        std::shared_ptr<OctreeNode> frontLeftTop;
        std::shared_ptr<OctreeNode> frontLeftBottom;
        std::shared_ptr<OctreeNode> frontRightTop;
        std::shared_ptr<OctreeNode> frontRightBottom;
        std::shared_ptr<OctreeNode> backLeftTop;
        std::shared_ptr<OctreeNode> backLeftBottom;
        std::shared_ptr<OctreeNode> backRightTop;
        std::shared_ptr<OctreeNode> backRightBottom;

        const std::shared_ptr<OctreeNode> &operator[](int index) const;
        ChildrenIterator begin() const { return {0, this}; }
        ChildrenIterator end() const { return {COUNT, this}; }
    };

    explicit OctreeNode(const AABB &bounds);
    OctreeNode(const OctreeNode &) = delete;
    OctreeNode &operator=(const OctreeNode &) = delete;
    virtual ~OctreeNode() = default;

    const AABB &bounds() const { return bounds_; }
    const std::optional<Vector3> &point() const { return point_; }
    const std::optional<std::vector<std::any>> &elements() const { return elements_; }
    NodeType type() const { return type_; }
    // Present exactly when the node is internal.
    const std::optional<Children> &children() const { return children_; }

    // The leaf that now holds the element, or null when the position lies outside this node's box.
    virtual std::shared_ptr<OctreeNode> add(std::any element, const Vector3 &position);
    // Turns a leaf into an internal node and files its payloads into the children.
    virtual void subdivide();
    // Payloads whose position lies in the box, in tree order; none rather than an empty list.
    virtual std::optional<std::vector<std::any>> elements(const AABB &box) const;

private:
    AABB bounds_;
    std::optional<Vector3> point_;
    std::optional<std::vector<std::any>> elements_;
    NodeType type_ = NodeType::leaf;
    std::optional<Children> children_;
};

} // namespace qz
