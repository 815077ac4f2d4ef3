/*
 * Checks an octree that stores payloads of any type at positions inside a fixed box. A leaf holds
 * one position with all payloads added there; a second, different position splits it and pushes
 * its contents down until the two fall into separate children. Queries walk the children in a
 * fixed order, which determines the order of results and also which child receives a position on a
 * shared face. Adding outside the box returns null, while splitting an internal node or finding no
 * child for a position is fatal.
 */
#include "Math/Intersection/Octree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz {
namespace {

// Unpacks a query result for comparison. Both an absent and an empty list become an empty vector,
// so tests that care about the difference examine has_value() themselves. A payload that is not an
// int makes any_cast throw.
std::vector<int> ints(const std::optional<std::vector<std::any>> &elements) {
    std::vector<int> result;
    if (elements) {
        for (const std::any &e : *elements) {
            result.push_back(std::any_cast<int>(e));
        }
    }
    return result;
}

class OctreeTest : public testing::Test {
protected:
    // With a side of 2 the split planes fall at 1, then 0.5, then 0.25, all exact in doubles, so
    // positions on a face can be tested without rounding. Each test gets its own tree.
    Octree tree{AABB({0, 0, 0}, {2, 2, 2})};
};

TEST_F(OctreeTest, StartsAsAnEmptyLeaf) {
    const auto &root = tree.root();
    EXPECT_EQ(root->type(), OctreeNode::NodeType::leaf);
    EXPECT_FALSE(root->point().has_value());
    EXPECT_FALSE(root->elements().has_value());
    EXPECT_FALSE(root->children().has_value());
    EXPECT_EQ(root->bounds(), AABB({0, 0, 0}, {2, 2, 2}));
    // A query without matches returns no list at all, not an empty one.
    EXPECT_FALSE(tree.elements(AABB({0, 0, 0}, {2, 2, 2})).has_value());
}

TEST_F(OctreeTest, PayloadsAtOnePositionShareALeaf) {
    const auto first = tree.add(1, {0.5, 0.5, 0.5});
    const auto second = tree.add(2, {0.5, 0.5, 0.5});
    // The root is itself the leaf here, and add() returns the leaf that took the payload.
    EXPECT_EQ(first, tree.root());
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->point(), Vector3(0.5, 0.5, 0.5));
    EXPECT_EQ(ints(first->elements()), (std::vector<int>{1, 2}));
    EXPECT_EQ(ints(tree.elements(AABB({0, 0, 0}, {1, 1, 1}))), (std::vector<int>{1, 2}));
}

TEST_F(OctreeTest, PayloadsOfAnyType) {
    // std::any keeps the exact type it is given. A bare literal would be stored as const char*,
    // and the cast to std::string below would throw.
    tree.add(std::string("JFK"), {1.5, 1.5, 1.5});
    tree.add(3.25, {1.5, 1.5, 1.5});
    const auto found = tree.elements(AABB({1, 1, 1}, {2, 2, 2}));
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ(std::any_cast<std::string>((*found)[0]), "JFK");
    EXPECT_EQ(std::any_cast<double>((*found)[1]), 3.25);
}

TEST_F(OctreeTest, ASecondPositionSplitsTheLeaf) {
    tree.add(1, {0.5, 0.5, 0.5});
    tree.add(2, {0.5, 0.5, 0.5});
    const auto leaf = tree.add(3, {1.5, 1.5, 1.5});

    const auto &root = tree.root();
    ASSERT_EQ(root->type(), OctreeNode::NodeType::internal);
    ASSERT_TRUE(root->children().has_value());
    // After the split the root keeps neither position nor payloads; both move to the child that
    // covers them.
    EXPECT_FALSE(root->point().has_value());
    EXPECT_FALSE(root->elements().has_value());

    const auto &children = *root->children();
    EXPECT_EQ(leaf, children.frontRightTop);
    // Both payloads travel together and keep their order of insertion.
    EXPECT_EQ(ints(children.backLeftBottom->elements()), (std::vector<int>{1, 2}));
    EXPECT_EQ(ints(children.frontRightTop->elements()), (std::vector<int>{3}));

    EXPECT_EQ(ints(tree.elements(AABB({0.4, 0.4, 0.4}, {0.6, 0.6, 0.6}))), (std::vector<int>{1, 2}));
    EXPECT_EQ(ints(tree.elements(AABB({1.4, 1.4, 1.4}, {1.6, 1.6, 1.6}))), (std::vector<int>{3}));
}

TEST_F(OctreeTest, NearbyPositionsSplitUntilTheyPart) {
    tree.add(1, {0.1, 0.1, 0.1});
    const auto leaf = tree.add(2, {0.3, 0.3, 0.3});
    // Both fall into backLeftBottom at the first and second level; they part at the third (boxes of 0.25).
    const auto &level1 = tree.root()->children()->backLeftBottom;
    const auto &level2 = level1->children()->backLeftBottom;
    ASSERT_EQ(level2->type(), OctreeNode::NodeType::internal);
    EXPECT_EQ(ints(level2->children()->backLeftBottom->elements()), (std::vector<int>{1}));
    EXPECT_EQ(level2->children()->frontRightTop, leaf);
    EXPECT_EQ(leaf->bounds(), AABB({0.25, 0.25, 0.25}, {0.5, 0.5, 0.5}));
    // The result follows child order, not insertion order: frontRightTop, holding 2, is visited
    // before backLeftBottom, holding 1.
    EXPECT_EQ(ints(tree.elements(AABB({0, 0, 0}, {2, 2, 2}))), (std::vector<int>{2, 1}));
}

TEST_F(OctreeTest, ChildrenHalveTheBoxInTheirOrder) {
    tree.add(0, {0.5, 0.5, 0.5});
    // Splits the leaf directly, without waiting for a second position. The payload added first
    // shows whether the contents are handed down.
    tree.root()->subdivide();
    // left/right: x, bottom/top: y, back/front: z; lower/upper halves.
    const Vector3 expectedMinimum[] = {{0, 1, 1}, {0, 0, 1}, {1, 1, 1}, {1, 0, 1},
                                       {0, 1, 0}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}};
    const auto &children = *tree.root()->children();
    const std::shared_ptr<OctreeNode> named[] = {
        children.frontLeftTop, children.frontLeftBottom, children.frontRightTop, children.frontRightBottom,
        children.backLeftTop,  children.backLeftBottom,  children.backRightTop,  children.backRightBottom};
    int index = 0;
    for (const auto &child : children) {
        SCOPED_TRACE(index);
        // Stops before the arrays are read past their end if iteration yields too many children.
        // The check after the loop catches too few.
        ASSERT_LT(index, 8);
        EXPECT_EQ(child, named[index]);
        EXPECT_EQ(child->bounds(), AABB(expectedMinimum[index], expectedMinimum[index] + Vector3(1, 1, 1)));
        EXPECT_EQ(child->bounds().center, expectedMinimum[index] + Vector3(0.5, 0.5, 0.5));
        ++index;
    }
    EXPECT_EQ(index, 8);
    // The leaf's payload moved down with its position.
    EXPECT_EQ(ints(children.backLeftBottom->elements()), (std::vector<int>{0}));
}

TEST_F(OctreeTest, SharedFacesGoToTheFirstChildInOrder) {
    tree.add(0, {0.5, 0.5, 0.5});
    struct Case {
        Vector3 position;
        // A pointer to member names the expected child before any children exist; it is applied to
        // the root's children after each add.
        std::shared_ptr<OctreeNode> OctreeNode::Children::*child;
    };
    // A coordinate of 1 lies in both halves, and the earlier child wins: left before right, top
    // before bottom, front before back. For (1.5, 0.5, 1) only z is shared, so the front child
    // takes it. The first case also causes the root to split.
    const Case cases[] = {
        {{1, 1, 1}, &OctreeNode::Children::frontLeftTop}, // the exact centre
        {{1.5, 1, 1}, &OctreeNode::Children::frontRightTop},
        {{1.5, 0.5, 1}, &OctreeNode::Children::frontRightBottom},
        {{1.5, 0.5, 0.5}, &OctreeNode::Children::backRightBottom},
        {{2, 2, 0}, &OctreeNode::Children::backRightTop},
    };
    int payload = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.y << "," << c.position.z);
        const auto leaf = tree.add(payload++, c.position);
        EXPECT_EQ(leaf, (*tree.root()->children()).*c.child);
    }
}

TEST_F(OctreeTest, QueriesAreInclusiveAndInTreeOrder) {
    tree.add(1, {1.5, 0.5, 0.5}); // backRightBottom
    tree.add(2, {0.5, 1.5, 1.5}); // frontLeftTop
    // This splits frontLeftTop again. Payload 2 at its centre goes to the first grandchild and
    // payload 3 to a later one, which gives the order 2, 3, and then 1 from a later child of the
    // root.
    tree.add(3, {1, 1, 1});       // frontLeftTop, at its corner
    struct Case {
        const char *name;
        AABB box;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"everything, in child order", AABB({0, 0, 0}, {2, 2, 2}), {2, 3, 1}},
        {"box around the whole tree", AABB({-5, -5, -5}, {5, 5, 5}), {2, 3, 1}},
        {"touching a point on a face", AABB({1.5, 0, 0}, {3, 1, 1}), {1}},
        {"touching a point at a corner", AABB({0, 0, 0}, {0.5, 1.5, 1.5}), {2}},
        {"the centre only", AABB({1, 1, 1}, {1, 1, 1}), {3}},
        {"a corner of the tree", AABB({1.9, 1.9, 1.9}, {2, 2, 2}), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = tree.elements(c.box);
        // The tree corner case lies within the root's box but covers no stored position, so it
        // must give no list.
        EXPECT_EQ(found.has_value(), !c.expected.empty());
        EXPECT_EQ(ints(found), c.expected);
    }
}

TEST_F(OctreeTest, PositionsOutsideAreRefused) {
    EXPECT_EQ(tree.add(1, {2.0001, 1, 1}), nullptr);
    EXPECT_EQ(tree.root()->add(1, {1, -1, 1}), nullptr);
    // The refused payloads leave the root untouched.
    EXPECT_FALSE(tree.root()->point().has_value());
}

TEST_F(OctreeTest, SubdivideOfAnInternalNodeIsFatal) {
    tree.add(1, {0.5, 0.5, 0.5});
    tree.add(2, {1.5, 1.5, 1.5});
    // The call runs in a child process, so the abort does not end the test program.
    EXPECT_DEATH(tree.root()->subdivide(), "Fatal error: Subdivide called on an internal OctreeNode");
}

// Halving [-3, 1.2] in doubles leaves a gap: the lower half ends at -0.9000000000000001 and the upper one
// starts at -0.8999999999999999, so -0.9 fits the node but none of its children.
TEST(OctreeDeathTest, PositionThatNoChildCanHoldIsFatal) {
    Octree tree(AABB({-3, -1, -1}, {1.2, 1, 1}));
    // The first position only fills the root leaf. The second one forces the split, and with it
    // the search for a child that fits.
    tree.add(1, {1, 0.5, 0.5});
    EXPECT_DEATH(
        tree.add(2, {-0.9, 0, 0}),
        "Fatal error: Octree node contains point \\(-0.9, 0, 0\\) but no children could fit the point");
}

} // namespace
} // namespace qz
