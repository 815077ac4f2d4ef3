/*
 * Builds extruded polygons on the suite's shared map and checks the vertices and indices the mesh
 * holds, then draws some of them into a recording encoder to see the order and state of the draws.
 * Each submesh lands in one of two sets of buffers: flat when both heights are 0, solid when it
 * has walls. Submeshes accumulate, so a test starts a new mesh whenever it needs exact counts.
 */
#include "Renderer/Geometry/PolygonExtrusionMesh.h"
#include "Math/GlobeProjection.h"
#include "Platform/GPU/RecordingRenderCommandEncoder.h"
#include "Renderer/GPUMapFixture.h"

#include <optional>

namespace qz {
namespace {

using PolygonExtrusionMeshTest = GPUMapFixture;

const Vector4 GREY(0.5, 0.5, 0.5, 1);

// A closed square: the first point repeated at the end, two triangles counter-clockwise from above.
PolygonExtrusionGeometry square(std::optional<double> base, std::optional<double> top) {
    // The triangles use only points 0 to 3. The repeated fifth point gives the outline its closing
    // edge, from 3 to 4, and so the fourth wall.
    return {GREY,
            {LatLon(0, 0), LatLon(0, 0.01), LatLon(0.01, 0.01), LatLon(0.01, 0), LatLon(0, 0)},
            {0, 1, 2, 0, 2, 3},
            base,
            top};
}

// Distance from the globe's centre. The parts are added as doubles, because a float sum would
// round the low part away.
double radiusOf(const PolygonMeshVertex &v) {
    return Vector3(double(v.positionHigh.x) + v.positionLow.x, double(v.positionHigh.y) + v.positionLow.y,
                   double(v.positionHigh.z) + v.positionLow.z)
        .length();
}

TEST_F(PolygonExtrusionMeshTest, FacesAndWallsByTheGivenHeights) {
    struct Case {
        const char *name;
        // A height left empty drops its face, and the walls then run to 0. One face with walls is
        // 5 + 10 = 15 vertices and 6 + 48 = 54 indices; a prism with both faces is 20 and 60.
        std::optional<double> base, top;
        std::size_t vertices, indices, flatVertices, flatIndices;
    };
    // Five outline points: a face is 5 vertices and 6 indices; walls are 10 vertices and 4 × 12 indices.
    const Case cases[] = {
        {"both at 0: two flat faces, no walls", 0.0, 0.0, 0, 0, 10, 12},
        {"top only: roof and walls down to 0", std::nullopt, 30.0, 15, 54, 0, 0},
        {"base only: floor and walls up to 0", 12.0, std::nullopt, 15, 54, 0, 0},
        {"neither: nothing", std::nullopt, std::nullopt, 0, 0, 0, 0},
        {"a prism", 5.0, 20.0, 20, 60, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PolygonExtrusionMesh mesh(map(), *map().projection());
        mesh.addSubmesh(square(c.base, c.top));
        EXPECT_EQ(mesh.vertices().size(), c.vertices);
        EXPECT_EQ(mesh.indices().size(), c.indices);
        EXPECT_EQ(mesh.flatVertices().size(), c.flatVertices);
        EXPECT_EQ(mesh.flatIndices().size(), c.flatIndices);
    }
}

TEST_F(PolygonExtrusionMeshTest, WallsRunBetweenTheTwoHeightsFromBothSides) {
    PolygonExtrusionMesh mesh(map(), *map().projection());
    mesh.addSubmesh(square(5.0, 20.0));
    const auto &v = mesh.vertices();
    // Roof (5), floor (5), then pairs of top and bottom per outline point.
    EXPECT_NEAR(radiusOf(v[0]), EARTH_RADIUS + 20 * METER_SCALE, 1e-6);
    EXPECT_NEAR(radiusOf(v[5]), EARTH_RADIUS + 5 * METER_SCALE, 1e-6);
    EXPECT_NEAR(radiusOf(v[10]), EARTH_RADIUS + 20 * METER_SCALE, 1e-6);
    EXPECT_NEAR(radiusOf(v[11]), EARTH_RADIUS + 5 * METER_SCALE, 1e-6);
    // Skips the 6 roof and 6 floor indices to reach the first wall, between vertices 10 and 11 at
    // one outline point and 12 and 13 at the next. Each of its two triangles appears in both
    // windings, for example 11, 10, 12 and 12, 10, 11, so the wall shows from either side.
    EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices().begin() + 12, mesh.indices().begin() + 24),
              (std::vector<std::uint32_t>{11, 10, 12, 12, 11, 13, 12, 10, 11, 13, 11, 12}));
    // Neighbouring walls at a right angle get different normals, so each is lit on its own.
    const Float3 n0 = v[10].normal, n1 = v[12].normal;
    // The dot product of perpendicular normals is close to 0.
    EXPECT_LT(std::abs(n0.x * n1.x + n0.y * n1.y + n0.z * n1.z), 0.01);
}

TEST_F(PolygonExtrusionMeshTest, TrianglesFaceTheSkyAndBadIndicesAreDropped) {
    PolygonExtrusionMesh mesh(map(), *map().projection());
    // The second triangle is clockwise from above; the third points past the outline.
    PolygonExtrusionGeometry geometry(GREY,
                                      {LatLon(0, 0), LatLon(0, 0.01), LatLon(0.01, 0.01), LatLon(0.01, 0)},
                                      {0, 1, 2, 0, 3, 2, 0, 1, 9, 1}, 0.0, 0.0);
    mesh.addSubmesh(geometry);
    const auto &idx = mesh.flatIndices();
    // Two faces of 6 indices each. 0, 3, 2 is turned round to 0, 2, 3; 0, 1, 9 is dropped because
    // there are only four points; the single index left at the end makes no triangle.
    ASSERT_EQ(idx.size(), 12u);
    EXPECT_EQ(std::vector<std::uint32_t>(idx.begin(), idx.begin() + 6),
              (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(PolygonExtrusionMeshTest, FlatGeometryDrawsWithoutDepthWrites) {
    PolygonExtrusionMesh flat(map(), *map().projection());
    flat.addSubmesh(square(0.0, 0.0));
    RecordingRenderCommandEncoder encoder;
    flat.render(encoder);
    ASSERT_EQ(encoder.draws.size(), 1u);
    EXPECT_EQ(encoder.draws[0].pipeline, "Polygon");
    EXPECT_EQ(encoder.draws[0].depthState, renderer().noDepthWriteState());
    // The depth state must be restored after the flat draw, or whatever is drawn next would not
    // write depth.
    EXPECT_EQ(encoder.depthState, renderer().defaultDepthState());

    PolygonExtrusionMesh both(map(), *map().projection());
    both.addSubmesh(square(0.0, 30.0));
    both.addSubmesh(square(0.0, 0.0));
    RecordingRenderCommandEncoder second;
    both.render(second);
    ASSERT_EQ(second.draws.size(), 2u);
    // The solid buffers are drawn first: roof, floor and walls make 60 indices. A base at 0 does
    // not make a submesh flat as long as its top is higher.
    EXPECT_EQ(second.draws[0].count, 6u + 6 + 48);
    EXPECT_EQ(second.draws[1].count, 12u);
}

} // namespace
} // namespace qz
