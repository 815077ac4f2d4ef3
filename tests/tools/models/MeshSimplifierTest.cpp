/*
 * Simplifies a generated ellipsoid and checks that triangle counts fall as asked while the outline
 * stays close to the original. One test covers textured meshes with their submeshes and indices,
 * the other the bare triangles made under a fixed limit. Both start from the same mesh, whose seam
 * and material border give the simplifier edges it has to respect.
 */
#include "MeshSimplifier.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qz;
using namespace qz::models;

namespace {

// A finely tessellated ellipsoid (40 x 10 x 6 m) with a texture seam along one meridian, split
// into two submeshes by hemisphere.
TriangleMesh ellipsoid() {
    constexpr int RINGS = 60, SEGMENTS = 80;
    TriangleMesh mesh;
    mesh.materials = {{"North", "D.png"}, {"South", "D.png"}};
    auto vertex = [](int ring, int segment) {
        // The rings run from pole to pole along y. Segment 80 meets segment 0 in space but has u =
        // 1 instead of 0, which makes the seam.
        double theta = M_PI * ring / RINGS, phi = 2 * M_PI * segment / SEGMENTS;
        Vector3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
        return MeshVertex{
            {5 * n.x, 3 * n.y, 20 * n.z}, n, {double(segment) / SEGMENTS, double(ring) / RINGS}};
    };
    for (int r = 0; r < RINGS; ++r)
        for (int s = 0; s < SEGMENTS; ++s) {
            // Rings 0 to 29 are North and 30 to 59 South, so the border is the equator.
            std::string material = r < RINGS / 2 ? "North" : "South";
            mesh.addTriangle(material, vertex(r, s), vertex(r + 1, s), vertex(r + 1, s + 1));
            mesh.addTriangle(material, vertex(r, s), vertex(r + 1, s + 1), vertex(r, s + 1));
        }
    mesh.weld();
    return mesh;
}

void expectBoundsNear(const Bounds &a, const Bounds &b, double tolerance) {
    EXPECT_NEAR(a.min.x, b.min.x, tolerance);
    EXPECT_NEAR(a.max.x, b.max.x, tolerance);
    EXPECT_NEAR(a.min.y, b.min.y, tolerance);
    EXPECT_NEAR(a.max.y, b.max.y, tolerance);
    EXPECT_NEAR(a.min.z, b.min.z, tolerance);
    EXPECT_NEAR(a.max.z, b.max.z, tolerance);
}

} // namespace

TEST(MeshSimplifierTest, CoarserLevelsReduceTrianglesAndKeepTheBounds) {
    TriangleMesh mesh = ellipsoid();
    std::size_t full = mesh.triangleCount();
    struct Case {
        double ratio, maxError, boundsTolerance;
    };
    // The count may miss its target within limits: from 9600 triangles, ratio 0.08 aims at 768 and
    // accepts 230 to 960.
    for (Case c : {Case{0.3, 0.002, 0.1}, Case{0.08, 0.01, 0.5}}) {
        TriangleMesh simplified = MeshSimplifier::simplify(mesh, c.ratio, c.maxError);
        EXPECT_LE(simplified.triangleCount(), std::size_t(full * c.ratio * 1.25)) << c.ratio;
        EXPECT_GE(simplified.triangleCount(), std::size_t(full * c.ratio * 0.3)) << c.ratio;
        ASSERT_EQ(simplified.submeshes.size(), 2u);
        EXPECT_EQ(simplified.submeshes[1].material, "South");
        expectBoundsNear(simplified.bounds(), mesh.bounds(), c.boundsTolerance);
        for (const Submesh &submesh : simplified.submeshes)
            for (uint32_t index : submesh.indices)
                ASSERT_LT(index, simplified.vertices.size());
    }
}

TEST(MeshSimplifierTest, CoarseTrianglesStayUnderTheLimit) {
    TriangleMesh mesh = ellipsoid();
    std::vector<Triangle> coarse = MeshSimplifier::coarseTriangles(mesh, 300);
    EXPECT_LE(coarse.size(), 300u);
    EXPECT_GE(coarse.size(), 50u);
    Bounds bounds;
    // The result is plain corner positions, so the bounds are gathered here.
    for (const Triangle &t : coarse)
        for (const Vector3 &p : t)
            bounds.add(p);
    expectBoundsNear(bounds, mesh.bounds(), 2.5);
}
