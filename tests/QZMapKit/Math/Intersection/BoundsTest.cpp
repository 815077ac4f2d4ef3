/*
 * Checks how boxes and spheres are built from points or from other volumes, and how they answer
 * containment and overlap queries. Box containment and box-to-box overlap count touching as a hit,
 * while box-to-sphere overlap does not. Empty input is accepted throughout: a box becomes inverted
 * and infinite, a sphere collapses to radius 0 at the origin. Spheres built from points must
 * enclose them all without exceeding the sphere around their box.
 */
#include "Math/Intersection/AABB.h"
#include "Math/Intersection/BoundingSphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qz {
namespace {

// Used for the box of an empty point list, where no coordinate replaces the infinite bounds.
constexpr double INF = std::numeric_limits<double>::infinity();

TEST(AABBTest, CornersDeriveSizeAndCenter) {
    const AABB box({-1, 0, 2}, {3, 4, 6});
    EXPECT_EQ(box.size, Vector3(4, 4, 4));
    EXPECT_EQ(box.center, Vector3(1, 2, 4));
}

TEST(AABBTest, FromPositions) {
    const std::vector<Vector3> single = {{1, 2, 3}};
    const AABB point(single);
    EXPECT_EQ(point.minimum, Vector3(1, 2, 3));
    EXPECT_EQ(point.maximum, Vector3(1, 2, 3));
    EXPECT_EQ(point.size, Vector3::zero());
    EXPECT_EQ(point.center, Vector3(1, 2, 3));

    const std::vector<Vector3> several = {{1, -2, 3}, {-4, 5, 0}, {2, 0, -6}};
    const AABB box(several);
    EXPECT_EQ(box.minimum, Vector3(-4, -2, -6));
    EXPECT_EQ(box.maximum, Vector3(2, 5, 3));

    // With no points the minimum stays above the maximum on every axis. Callers can recognise the
    // empty case by that inversion, since no finite point lies inside such a box.
    const AABB empty(std::vector<Vector3>{});
    EXPECT_EQ(empty.minimum, Vector3(INF, INF, INF));
    EXPECT_EQ(empty.maximum, Vector3(-INF, -INF, -INF));
}

TEST(AABBTest, FromAABBsEnclosesAllCorners) {
    const std::vector<AABB> boxes = {AABB({0, 0, 0}, {1, 1, 1}), AABB({-2, 0.5, 0}, {0, 3, 0.5}),
                                     AABB({0, -1, 4}, {0.5, 0, 5})};
    // Each box contributes a different extreme: the first gives maximum x = 1, the second minimum
    // x = -2 and maximum y = 3, the third minimum y = -1 and maximum z = 5. The centre is the
    // middle of the merged box, not an average of the three centres.
    const AABB all = AABB::fromAABBs(boxes);
    EXPECT_EQ(all.minimum, Vector3(-2, -1, 0));
    EXPECT_EQ(all.maximum, Vector3(1, 3, 5));
    EXPECT_EQ(all.center, Vector3(-0.5, 1, 2.5));
}

TEST(AABBTest, ContainmentIsInclusive) {
    const AABB box({0, 0, 0}, {2, 2, 2});
    struct PointCase {
        Vector3 point;
        bool inside;
    };
    // One axis out of range is enough to be outside, so each failing point leaves the box on a
    // single axis.
    const PointCase points[] = {
        {{1, 1, 1}, true},       {{0, 0, 0}, true},        {{2, 2, 2}, true},  {{2, 0, 1}, true},
        {{2.0001, 1, 1}, false}, {{1, -0.0001, 1}, false}, {{1, 1, 3}, false},
    };
    for (const PointCase &c : points) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z);
        EXPECT_EQ(box.contains(c.point), c.inside);
    }

    struct BoxCase {
        AABB inner;
        bool contained;
    };
    const BoxCase boxes[] = {
        {AABB({0, 0, 0}, {2, 2, 2}), true},
        {AABB({0.5, 0.5, 0.5}, {1, 1, 1}), true},
        {AABB({0, 0, 0}, {2, 2, 2.5}), false},
        {AABB({-1, 0, 0}, {1, 1, 1}), false},
    };
    for (const BoxCase &c : boxes) {
        SCOPED_TRACE(testing::Message()
                     << "inner max z " << c.inner.maximum.z << " min x " << c.inner.minimum.x);
        EXPECT_EQ(box.contains(c.inner), c.contained);
        // The two calls are mirror images and must agree for each pair.
        EXPECT_EQ(c.inner.isContainedBy(box), c.contained);
    }
    // Swapping the roles must change the answer: the larger box is not contained by the smaller
    // one.
    EXPECT_FALSE(box.isContainedBy(AABB({0.5, 0.5, 0.5}, {1, 1, 1})));
}

TEST(AABBTest, IntersectsAABB) {
    const AABB box({0, 0, 0}, {1, 1, 1});
    struct Case {
        AABB other;
        bool intersects;
    };
    // Boxes miss as soon as one axis separates them. The last three cases each leave a gap on a
    // different axis: x, z and y.
    const Case cases[] = {
        {AABB({0.5, 0.5, 0.5}, {2, 2, 2}), true}, {AABB({1, 0, 0}, {2, 1, 1}), true}, // shares a face
        {AABB({1, 1, 1}, {2, 2, 2}), true},                                           // shares a corner
        {AABB({-1, -1, -1}, {3, 3, 3}), true},    {AABB({1.0001, 0, 0}, {2, 1, 1}), false},
        {AABB({0, 0, -2}, {1, 1, -0.5}), false},  {AABB({0, 2, 0}, {1, 3, 1}), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "other min " << c.other.minimum.x << "," << c.other.minimum.y
                                        << "," << c.other.minimum.z);
        EXPECT_EQ(box.intersectsAABB(c.other), c.intersects);
        // Overlap is symmetric, so the order of the two boxes must not matter.
        EXPECT_EQ(c.other.intersectsAABB(box), c.intersects);
    }
}

TEST(AABBTest, IntersectsSphereIsStrict) {
    const AABB box({0, 0, 0}, {1, 1, 1});
    struct Case {
        BoundingSphere sphere;
        bool intersects;
    };
    // What counts is the distance from the sphere's centre to the nearest point of the box. For
    // (2, 2, 2) that point is the corner (1, 1, 1), sqrt(3) away. For (-1, 0.5, 3) it is (0, 0.5,
    // 1), so the distance is sqrt(1 + 4) = 2.236, which lies between the radii 2.2 and 2.3.
    const Case cases[] = {
        {{{0.5, 0.5, 0.5}, 0.1}, true}, // centre inside
        {{{2, 0.5, 0.5}, 1.0001}, true},
        {{{2, 0.5, 0.5}, 1}, false}, // touching a face
        {{{2, 2, 2}, std::sqrt(3.0) + 1e-9}, true},
        {{{2, 2, 2}, std::sqrt(3.0) - 1e-9}, false},
        {{{-1, 0.5, 3}, 2.3}, true},
        {{{-1, 0.5, 3}, 2.2}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sphere.center.x << "," << c.sphere.center.y << ","
                                        << c.sphere.center.z << " r " << c.sphere.radius);
        EXPECT_EQ(box.intersectsSphere(c.sphere), c.intersects);
    }
}

TEST(BoundingSphereTest, FromPositions) {
    const std::vector<Vector3> cube = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                       {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    const BoundingSphere cubeSphere(cube);
    EXPECT_TRUE(approxEqual(cubeSphere.center, {0.5, 0.5, 0.5}));
    // The radius is half the diagonal of the unit cube, about 0.866.
    EXPECT_NEAR(cubeSphere.radius, std::sqrt(3.0) / 2, 1e-12);

    const BoundingSphere empty(std::vector<Vector3>{});
    EXPECT_EQ(empty.center, Vector3::zero());
    EXPECT_EQ(empty.radius, 0);

    const std::vector<Vector3> single = {{3, -4, 5}};
    const BoundingSphere point(single);
    EXPECT_EQ(point.center, Vector3(3, -4, 5));
    EXPECT_EQ(point.radius, 0);
}

// The box centre of these points lies far from where most of them are, so Ritter's sphere is the smaller;
// the last point makes it grow once.
TEST(BoundingSphereTest, RitterSphereWinsWhenSmaller) {
    // The widest pair is (-10, 0, 0) and (10, 0, 0), giving centre (0, 0, 0) and radius 10. The
    // points at (±7, 7, 0) are 9.9 away and already fit. (0, 12, 0) is 12 away, so the radius
    // becomes (10 + 12) / 2 = 11 and the centre moves by 1 towards it.
    const std::vector<Vector3> points = {{-10, 0, 0}, {10, 0, 0}, {7, 7, 0}, {-7, 7, 0}, {0, 12, 0}};
    const BoundingSphere s(points);
    // The box-centred sphere would be centred at (0, 6, 0) with radius |(10, -6)| = 11.66.
    EXPECT_TRUE(approxEqual(s.center, {0, 1, 0}));
    EXPECT_NEAR(s.radius, 11, 1e-12);
}

TEST(BoundingSphereTest, EnclosesScatteredPoints) {
    std::vector<Vector3> points;
    for (int i = 0; i < 200; ++i) {
        const double a = i * 0.731;
        // Sines and cosines of unrelated frequencies scatter the points reproducibly, and i * 0.1
        // stretches the cloud along x so that it is not symmetric.
        points.push_back({std::sin(a) * 30 + i * 0.1, std::cos(a * 1.3) * 20, std::sin(a * 0.7) * 10 - 5});
    }
    const BoundingSphere s(points);
    for (const Vector3 &p : points) {
        EXPECT_LE((p - s.center).length(), s.radius + 1e-9);
    }
    const AABB box(points);
    // A sphere around the box centre never needs more than half the box diagonal, so choosing the
    // smaller candidate keeps the radius within that bound.
    EXPECT_LE(s.radius, (box.size / 2).length() + 1e-9);
}

TEST(BoundingSphereTest, FromBoundingSpheres) {
    EXPECT_EQ(BoundingSphere::fromBoundingSpheres({}), BoundingSphere());

    const std::vector<BoundingSphere> spheres = {{{-5, 0, 0}, 1}, {{5, 0, 0}, 3}};
    // The result is centred midway between the two centres, not in the middle of the combined span
    // from -6 to 8. The radius must then reach the far side of the second sphere: 5 + 3 = 8.
    const BoundingSphere s = BoundingSphere::fromBoundingSpheres(spheres);
    EXPECT_EQ(s.center, Vector3(0, 0, 0));
    EXPECT_EQ(s.radius, 8);

    const std::vector<BoundingSphere> one = {{{1, 2, 3}, 4}};
    // A single sphere comes back unchanged.
    EXPECT_EQ(BoundingSphere::fromBoundingSpheres(one), BoundingSphere({1, 2, 3}, 4));
}

} // namespace
} // namespace qz
