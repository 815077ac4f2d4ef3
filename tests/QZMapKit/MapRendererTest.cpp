/*
 * Checks what the renderer encodes and in which order, how it culls meshes, and how it keeps its
 * clock and its frame slot. encodeScene() runs against a recording encoder where draws and states
 * matter; render() and renderAR() run whole frames where the uniforms or the slot matter. A frame
 * needs a scene state, so the fixture calls map().update() before each of its tests, and the last
 * test shows what happens without one.
 */
#include "MapRenderer.h"
#include "Map.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/RecordingRenderCommandEncoder.h"
#include "Renderer/Entities/Atmosphere.h"
#include "Renderer/Entities/SphereMesh.h"
#include "Renderer/GPUMapFixture.h"
#include "Renderer/ShaderTypes.h"

#include <cstring>

namespace qz {
namespace {

class MapRendererTest : public GPUMapFixture {
protected:
    void SetUp() override {
        // Clears what a test may have left on the map, so that the expected draw lists do not
        // depend on the order of the tests.
        map().setWireframeModeEnabled(false);
        for (const char *id : {"a", "b", "culled"})
            map().removePersistentMesh(id);
        map().update(1.0 / 30);
    }
    std::vector<std::string> pipelines(const RecordingRenderCommandEncoder &encoder) {
        std::vector<std::string> names;
        for (const auto &draw : encoder.draws)
            names.push_back(draw.pipeline);
        return names;
    }
};

TEST_F(MapRendererTest, BuildsEveryStateOnce) {
    for (const auto &pipeline :
         {renderer().mapTilePipelineState(), renderer().mapPoleCapPipelineState(),
          renderer().skyboxPipelineState(), renderer().polygonPipelineState(),
          renderer().flatShadedPolygonPipelineState(), renderer().atmospherePipelineState(),
          renderer().modelPipelineState(), renderer().modelNormalMapPipelineState(),
          renderer().modelImposterPipelineState(), renderer().modelAttachmentPipelineState(),
          renderer().polylinePipelineState(), renderer().polylineExtrusionPipelineState(),
          renderer().labelPipelineState(), renderer().labelIconPipelineState(),
          renderer().arCameraPreviewState(), renderer().arMapTilePipelineState(),
          renderer().arPointPipelineState(), renderer().spritePipelineState()})
        EXPECT_NE(pipeline, nullptr);
    EXPECT_EQ(renderer().cameraUniformBuffer()->length(), 640u);
    EXPECT_EQ(renderer().cameraUniformBuffer()->label(), "Camera Uniforms");
    EXPECT_EQ(renderer().polylineExtrusionPipelineState()->vertexDescriptor()->stride, 40u);
    EXPECT_EQ(renderer().arMapTilePipelineState()->vertexDescriptor()->stride, 24u);
}

TEST_F(MapRendererTest, DrawsInTheFixedOrderAndRestoresState) {
    auto sphere = std::make_shared<SphereMesh>(map(), Vector3::zero(), EARTH_RADIUS, 8, 6);
    // The mesh has been given no bounding sphere, and with culling on it would be dropped, as the
    // next test shows.
    sphere->setCullingDisabled(true);
    map().addPersistentMesh("a", sphere);
    RecordingRenderCommandEncoder encoder;
    renderer().encodeScene(encoder);

    // No tile has imagery yet, so the tile pass draws nothing.
    const std::vector<std::string> expected = {
        "Skybox",     "Map Pole Cap",          "Map Pole Cap",
        "Atmosphere", "Polygon (Flat Shaded)", "Polygon (Flat Shaded)"};
    EXPECT_EQ(pipelines(encoder), expected)
        << "sky, tiles, north and south caps, atmosphere, then the meshes by identifier (a, sun)";
    // The comparison above does not stop the test when it fails, so this guards the indexing
    // below.
    ASSERT_EQ(encoder.draws.size(), 6u);
    EXPECT_EQ(encoder.draws[0].count, 36u);
    EXPECT_FALSE(encoder.draws[0].indexed);
    EXPECT_EQ(encoder.draws[0].depthState, renderer().noDepthWriteState());
    EXPECT_EQ(encoder.draws[1].count, 120u);
    EXPECT_EQ(encoder.draws[1].depthState, renderer().defaultDepthState());
    EXPECT_EQ(encoder.draws[3].count, 59400u);
    // The atmosphere pass switches to culling front faces. The mesh drawn after it must be back to
    // culling back faces, or its near side would vanish.
    EXPECT_EQ(encoder.draws[3].cullMode, GPUCullMode::front);
    EXPECT_EQ(encoder.draws[4].count, 240u);
    EXPECT_EQ(encoder.draws[4].depthState, renderer().defaultDepthState());
    EXPECT_EQ(encoder.draws[4].cullMode, GPUCullMode::back);
    // The states left on the encoder count too, because whatever is encoded next starts from them.
    EXPECT_EQ(encoder.depthState, renderer().defaultDepthState());
    EXPECT_EQ(encoder.cullMode, GPUCullMode::back);
}

TEST_F(MapRendererTest, PersistentMeshesAreCulledByTheirSphere) {
    // Culling on and no sphere: the zero sphere at the globe's centre, hidden by the globe.
    auto culled = std::make_shared<SphereMesh>(map(), Vector3::zero(), 1, 4, 4);
    map().addPersistentMesh("culled", culled);
    // Culling is off for this mesh, so only the rendering switch can keep it out. For the mesh
    // above it is the other way round.
    auto disabled = std::make_shared<SphereMesh>(map(), Vector3::zero(), 1, 4, 4);
    disabled->setRenderingDisabled(true);
    disabled->setCullingDisabled(true);
    map().addPersistentMesh("b", disabled);
    RecordingRenderCommandEncoder encoder;
    renderer().encodeScene(encoder);
    // 1 sky + 2 caps + 1 atmosphere + 1 sun = 5; either mesh slipping through would make it 6.
    EXPECT_EQ(encoder.draws.size(), 5u) << "sky, pole caps, atmosphere and the sun only";
    EXPECT_EQ(culled->boundingSphere().radius, 0);
}

TEST_F(MapRendererTest, WireframeDrawsEveryMeshAsLines) {
    map().setWireframeModeEnabled(true);
    RecordingRenderCommandEncoder encoder;
    renderer().encodeScene(encoder);
    // With no draws at all the loop would pass without having checked anything.
    ASSERT_FALSE(encoder.draws.empty());
    for (const auto &draw : encoder.draws)
        EXPECT_EQ(draw.fillMode, GPUTriangleFillMode::lines) << draw.pipeline;
}

TEST_F(MapRendererTest, FirstFrameWritesTimeZeroAndClocksAdvance) {
    // Read before the frame, since render() writes the current time into the uniforms and then
    // moves the clock on by 1.
    const double before = renderer().time();
    ASSERT_TRUE(renderer().render());
    CameraUniforms uniforms;
    std::memcpy(&uniforms, renderer().cameraUniformBuffer()->contents(), sizeof uniforms);
    EXPECT_EQ(uniforms.time, static_cast<float>(before));
    EXPECT_EQ(renderer().time(), before + 1);
    EXPECT_FLOAT_EQ(uniforms.atmosphereOuterRadius, static_cast<float>(1.025 * EARTH_RADIUS));
    EXPECT_FLOAT_EQ(uniforms.light.diffuseColor.x, 0.75f);
    const Vector3 eye = map().camera().eye();
    // The eye is stored as two floats, a coarse part and a remainder. Adding them as doubles
    // brings the coordinate back to within 1e-9, which one float with its roughly 7 significant
    // digits could not promise.
    EXPECT_NEAR(uniforms.positionHigh.x + double(uniforms.positionLow.x), eye.x, 1e-9);
    EXPECT_FLOAT_EQ(uniforms.height, static_cast<float>(eye.length()));
    // One frame in flight: the next frame waits for this one and then draws.
    ASSERT_TRUE(renderer().render());
}

TEST_F(MapRendererTest, AugmentedRealityFramesStayOutOfTheFrameSlot) {
    // Frames in flight are limited to one: if the AR frame took the slot, the next normal frame
    // would wait for good.
    ASSERT_TRUE(renderer().render());
    EXPECT_TRUE(renderer().renderAR());
    EXPECT_TRUE(renderer().renderAR());
    // The first of these frames shows that the AR frames left the slot free, the second that a
    // normal frame gives it back.
    EXPECT_TRUE(renderer().render());
    EXPECT_TRUE(renderer().render());
}

// Builds its own snapshotter because it needs a renderer that has had neither a frame nor a map
// update.
TEST(MapRendererFirstFrameTest, StartsAtZeroAndAbandonedFramesGiveTheSlotBack) {
    std::string error;
    auto snapshotter = MapSnapshotter::create(64, 64, error);
    ASSERT_TRUE(snapshotter) << error;
    MapRenderer &renderer = *snapshotter->map().renderer();
    EXPECT_EQ(renderer.time(), 0);
    // No scene state before the first update: the frame is abandoned, twice, without hanging.
    EXPECT_FALSE(renderer.render());
    // If the first abandoned frame had kept the only slot, this call would wait instead of
    // returning false.
    EXPECT_FALSE(renderer.render());
    snapshotter->map().update(0);
    EXPECT_TRUE(renderer.render());
    CameraUniforms uniforms;
    std::memcpy(&uniforms, renderer.cameraUniformBuffer()->contents(), sizeof uniforms);
    // Still 0 after two abandoned frames, so only a frame that is really drawn moves the clock.
    EXPECT_EQ(uniforms.time, 0.0f);
    EXPECT_EQ(renderer.time(), 1);
}

} // namespace
} // namespace qz
