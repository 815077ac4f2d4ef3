/*
 * Checks the generated sphere's geometry and the draws recorded for spheres, the atmosphere and
 * the skybox. Geometry is ready once a sphere is constructed, while colour and position reach its
 * uniform buffer only on render, so tests draw before reading uniforms. The atmosphere and skybox
 * are the map's own, and both must leave the encoder's depth state at its default.
 */
#include "Renderer/Entities/SphereMesh.h"
#include "Platform/GPU/RecordingRenderCommandEncoder.h"
#include "Renderer/Entities/Atmosphere.h"
#include "Renderer/Entities/Skybox.h"
#include "Renderer/GPUMapFixture.h"
#include "Renderer/ShaderTypes.h"

#include <cstring>

namespace qz {
namespace {

using SphereMeshTest = GPUMapFixture;

TEST_F(SphereMeshTest, VertexAndIndexCounts) {
    struct Case {
        int width, height;
        std::size_t vertices, indices;
    };
    // Vertices are (width + 1) * (height + 1) and indices 6 * width * (height - 1), because the
    // rows at the poles need one triangle per segment instead of two. For 8 by 6 that is 9 * 7 =
    // 63 and 6 * 8 * 5 = 240; one height segment leaves no triangles.
    const Case cases[] = {{8, 6, 63, 240}, {100, 100, 10201, 59400}, {8, 1, 18, 0}, {3, 2, 12, 18}};
    for (const Case &c : cases) {
        SphereMesh sphere(map(), Vector3::zero(), 1, c.width, c.height);
        EXPECT_EQ(sphere.vertexCount(), c.vertices) << c.width << "x" << c.height;
        EXPECT_EQ(sphere.indices().size(), c.indices) << c.width << "x" << c.height;
    }
    EXPECT_EQ(map().atmosphere()->vertexCount(), 10201u);
    EXPECT_EQ(map().atmosphere()->indices().size(), 59400u);
}

TEST_F(SphereMeshTest, RowsRunFromNorthToSouthPole) {
    // Four segments around and two down give three rows of five vertices: 0 is at the north pole,
    // 5 starts the equator and 14 is the last at the south pole.
    SphereMesh sphere(map(), Vector3::zero(), 2, 4, 2);
    const auto *positions = static_cast<const Float3 *>(sphere.vertexBuffer()->contents());
    EXPECT_FLOAT_EQ(positions[0].y, 2);
    EXPECT_FLOAT_EQ(positions[14].y, -2);
    EXPECT_NEAR(positions[5].x, -2, 1e-6) << "phi 0 on the equator lies on -X";
}

TEST_F(SphereMeshTest, OneHeightSegmentDrawsNothing) {
    SphereMesh sphere(map(), Vector3::zero(), 1, 8, 1);
    RecordingRenderCommandEncoder encoder;
    sphere.render(encoder);
    // With no indices the draw is skipped altogether, not issued with a count of zero.
    EXPECT_TRUE(encoder.draws.empty());
}

TEST_F(SphereMeshTest, ColourAndPositionReachTheUniformsAtTheNextDraw) {
    SphereMesh sphere(map(), Vector3(1, 2, 3), 1, 8, 6);
    sphere.setColor(Vector4(1, 0, 0, 0.5));
    RecordingRenderCommandEncoder encoder;
    sphere.render(encoder);
    FlatShadedPolygonMeshUniforms uniforms;
    // This is a copy, so it has to be taken again after the second render to see the new position.
    std::memcpy(&uniforms, sphere.uniformBuffer()->contents(), sizeof uniforms);
    EXPECT_EQ(uniforms.color.x, 1.0f);
    EXPECT_EQ(uniforms.color.w, 0.5f);
    EXPECT_EQ(uniforms.modelMat.columns[3].y, 2.0f);
    sphere.transform()->setPos(Vector3(4, 5, 6));
    sphere.render(encoder);
    std::memcpy(&uniforms, sphere.uniformBuffer()->contents(), sizeof uniforms);
    EXPECT_EQ(uniforms.modelMat.columns[3].z, 6.0f);
    EXPECT_EQ(encoder.draws.back().count, 240u);
}

TEST_F(SphereMeshTest, AtmosphereRestoresCullingAndDepth) {
    RecordingRenderCommandEncoder encoder;
    map().atmosphere()->render(encoder);
    ASSERT_EQ(encoder.draws.size(), 1u);
    // Culling front faces leaves the inner side of the sphere, and without depth writes it cannot
    // hide what is drawn later. Both settings persist on the encoder, so they must be put back or
    // the next draws would inherit them.
    EXPECT_EQ(encoder.draws[0].cullMode, GPUCullMode::front);
    EXPECT_EQ(encoder.draws[0].depthState, renderer().noDepthWriteState());
    EXPECT_EQ(encoder.cullMode, GPUCullMode::back);
    EXPECT_EQ(encoder.depthState, renderer().defaultDepthState());
    EXPECT_FALSE(map().atmosphere()->dirtyVertices());
}

TEST_F(SphereMeshTest, SkyboxDrawsThirtySixVertices) {
    RecordingRenderCommandEncoder encoder;
    map().skybox()->render(encoder);
    ASSERT_EQ(encoder.draws.size(), 1u);
    // Six faces of two triangles with three vertices each, without sharing; 576 bytes make 16 per
    // vertex.
    EXPECT_EQ(encoder.draws[0].count, 36u);
    EXPECT_EQ(encoder.draws[0].pipeline, "Skybox");
    EXPECT_EQ(map().skybox()->vertexBuffer()->length(), 576u);
    EXPECT_EQ(encoder.depthState, renderer().defaultDepthState());
}

} // namespace
} // namespace qz
