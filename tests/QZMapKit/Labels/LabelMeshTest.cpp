/*
 * Checks how placed labels become quads and how those quads are drawn. A label is placed against
 * the fixture's map, added to a mesh, and then either read back as raw vertices and indices or
 * rendered into a recording encoder that keeps the draws for inspection. Glyph quads and icon
 * quads live in separate lists, and the stalk goes into the icon list. Labels are placed before
 * they are added, because the tests compare the quads with the rects that placing leaves on the
 * label.
 */
#include "Labels/LabelMesh.h"
#include "Labels/LabelManager.h"
#include "Labels/MapLabel.h"
#include "Labels/TestFont.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/RecordingRenderCommandEncoder.h"
#include "Renderer/GPUMapFixture.h"
#include "Renderer/TextureAtlas.h"

#include <cstring>

namespace qz {
namespace {

class LabelMeshTest : public GPUMapFixture {
protected:
    // "AB" at size 20 (scale 2) over an icon and a stalk.
    MapLabel labelWithEverything() {
        MapLabel label(makeTestFont(), 20);
        label.text = "AB";
        label.textColor = Vector4(1, 0.5, 0.25, 1);
        label.outlineColor = Vector4(0, 0, 0, 0.5);
        label.iconUV = Rect(0.5, 0, 0.25, 0.5);
        label.iconSize = Vector2(10, 10);
        label.floatHeight = 40;
        // The stalk appears only under tilt, so the label is placed at full tilt. Its rects stay
        // on the label after the camera goes back to flat.
        map().camera().setTilt(map().camera().maxTilt());
        label.place(Vector2(100, 100), map());
        map().camera().setTilt(0);
        return label;
    }
    static Rect quadRect(const std::vector<LabelVertex> &vertices, std::size_t quad) {
        // Vertex 0 is the quad's origin corner and vertex 3 the opposite one, so these two are
        // enough to give back the whole rect.
        const LabelVertex &a = vertices[quad * 4], &d = vertices[quad * 4 + 3];
        return Rect(a.position.x, a.position.y, d.position.x - a.position.x, d.position.y - a.position.y);
    }
    static Rect quadUV(const std::vector<LabelVertex> &vertices, std::size_t quad) {
        const LabelVertex &a = vertices[quad * 4], &d = vertices[quad * 4 + 3];
        return Rect(a.uv.x, a.uv.y, d.uv.x - a.uv.x, d.uv.y - a.uv.y);
    }
};

TEST_F(LabelMeshTest, AddsIconStalkAndGlyphQuads) {
    LabelMesh mesh(map());
    const MapLabel label = labelWithEverything();
    mesh.add(label);

    ASSERT_EQ(mesh.iconVertices().size(), 8u) << "icon, then stalk";
    EXPECT_EQ(quadRect(mesh.iconVertices(), 0), *label.iconRect);
    // These fractions are exact in binary floating point, so plain equality holds; atlas fractions
    // such as 0.1 below need a tolerance.
    EXPECT_EQ(quadUV(mesh.iconVertices(), 0), Rect(0.5, 0, 0.25, 0.5));
    EXPECT_EQ(quadRect(mesh.iconVertices(), 1), *label.pinRect);
    const Rect block = *map().labelManager()->icons()->uv("white-block");
    const Rect pinUV = quadUV(mesh.iconVertices(), 1);
    EXPECT_NEAR(pinUV.origin.x, block.origin.x, 1e-6);
    EXPECT_NEAR(pinUV.size.x, block.size.x, 1e-6);

    // Glyphs from the text's top-left, offsets and sizes scaled, uv in atlas fractions.
    ASSERT_EQ(mesh.vertices().size(), 8u);
    // For "A" the font's offset (1, 2) doubles to (2, 4) and its 8 x 10 size to 16 x 20. In the
    // 100 x 50 atlas, x=10 y=20 becomes uv (0.1, 0.4).
    const Vector2 pen = label.textRect->origin;
    EXPECT_EQ(quadRect(mesh.vertices(), 0), Rect(pen.x + 2, pen.y + 4, 16, 20));
    const Rect uv = quadUV(mesh.vertices(), 0);
    EXPECT_NEAR(uv.origin.x, 0.1, 1e-6);
    EXPECT_NEAR(uv.origin.y, 0.4, 1e-6);
    EXPECT_NEAR(uv.size.x, 0.08, 1e-6);
    EXPECT_NEAR(uv.size.y, 0.2, 1e-6);
    // "B" starts after the scaled advance of "A", 10 x 2 = 20, and has no x offset of its own.
    EXPECT_EQ(quadRect(mesh.vertices(), 1), Rect(pen.x + 20, pen.y + 4, 12, 20));
    for (const auto *list : {&mesh.vertices(), &mesh.iconVertices()})
        for (const LabelVertex &v : *list) {
            EXPECT_EQ(v.textColor, (Float4{1, 0.5f, 0.25f, 1}));
            EXPECT_EQ(v.outlineColor, (Float4{0, 0, 0, 0.5f}));
        }
    // Two triangles per quad share the edge from 1 to 2; the second quad repeats the pattern
    // shifted by 4 vertices.
    const std::vector<std::uint16_t> twoQuads = {2, 1, 0, 1, 2, 3, 6, 5, 4, 5, 6, 7};
    EXPECT_EQ(mesh.indices(), twoQuads);
    EXPECT_EQ(mesh.iconIndices(), twoQuads);

    mesh.clear();
    EXPECT_TRUE(mesh.vertices().empty() && mesh.iconVertices().empty() && mesh.indices().empty() &&
                mesh.iconIndices().empty());
}

TEST_F(LabelMeshTest, QuadsBeyondTheSixteenBitLimitAreDropped) {
    std::vector<LabelVertex> vertices;
    std::vector<std::uint16_t> indices;
    // Adds one quad more than the limit. 16384 quads x 4 corners use up all 65536 values of a
    // 16-bit index, so the extra quad must leave both lists untouched; its indices would wrap
    // round to 0.
    for (std::size_t i = 0; i <= LabelMesh::MAX_QUADS; ++i)
        LabelMesh::addQuad(vertices, indices, Vector4(), Vector4(), Rect(0, 0, 1, 1), Rect(0, 0, 1, 1));
    EXPECT_EQ(vertices.size(), 65536u);
    EXPECT_EQ(indices.back(), 65535);
}

TEST_F(LabelMeshTest, DrawsOutlineThenFillThenIconsWithTheManagersParameters) {
    LabelManager &manager = *map().labelManager();
    LabelMesh mesh(map());
    mesh.add(labelWithEverything());
    RecordingRenderCommandEncoder encoder;
    mesh.render(encoder);

    ASSERT_EQ(encoder.draws.size(), 3u);
    EXPECT_EQ(encoder.draws[0].pipeline, "Label");
    EXPECT_EQ(encoder.draws[1].pipeline, "Label");
    EXPECT_EQ(encoder.draws[2].pipeline, "Label (Icon)");
    // 2 quads x 6 indices.
    EXPECT_EQ(encoder.draws[0].count, 12u);
    EXPECT_EQ(encoder.draws[2].count, 12u);
    EXPECT_EQ(encoder.draws[0].depthState, renderer().noDepthWriteState());
    EXPECT_EQ(encoder.depthState, renderer().defaultDepthState());
    ASSERT_EQ(encoder.vertexBytes.size(), 2u);
    // Two uniform blocks are recorded, the outline's first and then the fill's.
    LabelUniforms stroke, fill;
    std::memcpy(&stroke, encoder.vertexBytes[0].data(), sizeof stroke);
    std::memcpy(&fill, encoder.vertexBytes[1].data(), sizeof fill);
    EXPECT_EQ(stroke.isStroke, 1);
    EXPECT_EQ(stroke.buffer, manager.strokeBuffer());
    EXPECT_EQ(stroke.gamma, manager.strokeGamma());
    EXPECT_EQ(fill.isStroke, 0);
    EXPECT_EQ(fill.buffer, manager.buffer());
    EXPECT_EQ(fill.gamma, manager.gamma());
    EXPECT_EQ(mesh.vertexBuffer()->label(), "Label Vertices");
    EXPECT_EQ(mesh.iconIndexBuffer()->label(), "Label Icon Indices");

    // Uploads happen once per change; an emptied mesh keeps its old buffers but draws nothing.
    const auto buffer = mesh.vertexBuffer();
    // Nothing has changed since render(), so this must not replace the buffer.
    mesh.uploadVertexData();
    EXPECT_EQ(mesh.vertexBuffer(), buffer);
    mesh.clear();
    RecordingRenderCommandEncoder empty;
    mesh.render(empty);
    EXPECT_TRUE(empty.draws.empty());
    EXPECT_EQ(mesh.vertexBuffer(), buffer);
}

} // namespace
} // namespace qz
