/*
 * Checks how a model asset becomes vertices, indices and submeshes, and how a batched model draws
 * them. Most tests load a small fixture by name; those about index widths and tangents then swap
 * its geometry for a hand-made quad through `rebuild`. Configuration errors end the process, so
 * they run as death tests in a child process. Drawing goes to a recording encoder, whose list of
 * draws is compared with the expected pipelines.
 */
#include "Renderer/Model/Model.h"

#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderPipelineState.h"
#include "Platform/GPU/RecordingRenderCommandEncoder.h"
#include "Platform/ModelIO/ModelAsset.h"
#include "Renderer/GPUMapFixture.h"
#include "Renderer/Model/BatchedModel.h"
#include "Renderer/Model/Marker.h"
#include "Renderer/Model/ModelAttachment.h"
#include "Renderer/Model/ModelMesh.h"

#include <cmath>
#include <cstring>

namespace qz {
namespace {

// A model whose GL data can be rebuilt from a hand-made mesh.
class RebuiltModel : public BatchedModel {
public:
    using BatchedModel::BatchedModel;
    // Replaces the loaded geometry rather than adding to it: repeated rebuilds of the quad keep
    // giving the same six indices.
    void rebuild(const ModelAssetMesh &mesh) { generateGLVertices(mesh); }
};

std::shared_ptr<RebuiltModel> testModel(Map &map, const std::string &name = "TestModel",
                                        std::optional<std::string> normal = std::nullopt,
                                        bool imposter = false) {
    return std::make_shared<RebuiltModel>(name, "obj", "TestModel_Diffuse", std::move(normal),
                                          "TestModel_Mask", map, imposter, 0);
}

// A textured triangle pair over four vertices with one material; its indices in `width` bytes each.
ModelAssetMesh quadMesh(std::size_t width, bool flatColour = false) {
    // One vertex per row: position, normal, then texture coordinate. That is 8 floats or 32 bytes,
    // which the stride and the attribute offsets 0, 12 and 24 below must match.
    const float records[4][8] = {{0, 0, 0, 0, 0, 1, 0, 0},
                                 {1, 0, 0, 0, 0, 1, 1, 0},
                                 {1, 1, 0, 0, 0, 1, 1, 1},
                                 {0, 1, 0, 0, 0, 1, 0, 1}};
    ModelAssetMesh mesh;
    mesh.vertexCount = 4;
    ModelAssetMesh::VertexBuffer buffer;
    buffer.stride = sizeof records[0];
    buffer.bytes.resize(sizeof records);
    std::memcpy(buffer.bytes.data(), records, sizeof records);
    // Zeroes floats 6 and 7 of each record, giving all four corners the same texture coordinate
    // and so no direction in which u grows.
    if (flatColour)
        for (std::size_t i = 0; i < 4; ++i)
            std::memset(buffer.bytes.data() + i * buffer.stride + 6 * sizeof(float), 0, 2 * sizeof(float));
    mesh.vertexBuffers.push_back(std::move(buffer));
    mesh.attributes = {{"position", 0, 0, 3}, {"normal", 0, 12, 3}, {"textureCoordinate", 0, 24, 2}};
    ModelAssetMesh::Submesh submesh;
    // At most 4, the size of the index copied from below. A width of 3 still builds a mesh here
    // and is left for the model to reject.
    submesh.indexWidth = width;
    for (std::uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u}) {
        const std::size_t at = submesh.indexBuffer.size();
        submesh.indexBuffer.resize(at + width);
        std::memcpy(submesh.indexBuffer.data() + at, &index, width); // little-endian: the low bytes
    }
    // Without a material the submesh would be dropped and the model left with no triangles.
    submesh.material = ModelAssetMesh::Material{"TestModel_Diffuse.png"};
    mesh.submeshes.push_back(std::move(submesh));
    return mesh;
}

class ModelTest : public GPUMapFixture {};

TEST_F(ModelTest, KeepsOnlySubmeshesWithAMaterial) {
    auto model = testModel(map());
    // Faces without a material or with an unknown one belong to no submesh.
    ASSERT_EQ(model->submeshes().size(), 2u);
    // The first six indices are the two triangles of submesh 0, the last three the single triangle
    // of submesh 1.
    EXPECT_EQ(model->indices(), (std::vector<std::uint32_t>{0, 1, 3, 0, 3, 4, 3, 4, 2}));
    ASSERT_EQ(model->submeshIndexOffsets().size(), 2u);
    // This offset is in bytes, 6 * 4 = 24, whereas indicesStartIndex below counts the same
    // position in indices.
    EXPECT_EQ(model->submeshIndexOffsets()[1].index, 6 * sizeof(std::uint32_t));
    EXPECT_EQ(model->submeshIndexOffsets()[1].count, 3u);
    EXPECT_EQ(model->submeshes()[1]->indicesStartIndex(), 6u);
    EXPECT_EQ(model->submeshes()[1]->indicesCount(), 3u);
    // The kept triangles reach only vertex 4, so the sixth vertex stays although none of them uses
    // it; the bounding sphere is checked against it too.
    EXPECT_EQ(model->vertices().size(), 6u);
    EXPECT_TRUE(model->submeshes()[0]->diffuseTexture());
    EXPECT_FALSE(model->submeshes()[0]->maskTexture()) << "a missing mask is tolerated";
    EXPECT_FALSE(model->submeshes()[0]->normalTexture());
    for (const ModelVertex &vertex : model->vertices()) {
        const Vector3 p(vertex.position.x, vertex.position.y, vertex.position.z);
        EXPECT_LE(p.distance(model->boundingSphere().center), model->boundingSphere().radius + 1e-9);
    }
}

TEST_F(ModelTest, IndicesOfEveryWidthGiveTheSameTriangles) {
    auto model = testModel(map());
    std::vector<std::vector<std::uint32_t>> triangles;
    for (std::size_t width : {1u, 2u, 4u}) {
        model->rebuild(quadMesh(width));
        triangles.push_back(model->indices());
    }
    EXPECT_EQ(triangles[0], (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(triangles[1], triangles[0]);
    EXPECT_EQ(triangles[2], triangles[0]);
    // This style runs the test program afresh for the child instead of merely forking, which is
    // more dependable when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(model->rebuild(quadMesh(3)), "Fatal error: Unsupported index type");
}

// Normal-mapped shading divides by the tangent's length: flat-colour faces, whose texture
// coordinates do not change across them, must still get a unit tangent.
TEST_F(ModelTest, EveryVertexGetsAUnitTangentAlongItsSurface) {
    auto model = testModel(map());
    for (bool flatColour : {false, true}) {
        model->rebuild(quadMesh(2, flatColour));
        for (const ModelVertex &vertex : model->vertices()) {
            const Vector3 t(vertex.tangent.x, vertex.tangent.y, vertex.tangent.z);
            const Vector3 n(vertex.normal.x, vertex.normal.y, vertex.normal.z);
            EXPECT_NEAR(t.length(), 1, 1e-6) << (flatColour ? "flat colour" : "textured");
            // The tangent must also lie in the surface, at right angles to the normal, including
            // where the texture gives no direction and one has to be chosen.
            EXPECT_NEAR(t.dot(n), 0, 1e-6);
        }
    }
    // The loop ended on the flat-colour quad, so the textured one is built again before its
    // direction is checked.
    model->rebuild(quadMesh(2));
    const ModelVertex &first = model->vertices()[0];
    EXPECT_NEAR(first.tangent.x, 1, 1e-6) << "u grows along +X";
}

TEST_F(ModelTest, ModelsAreEqualByNameOnly) {
    auto a = testModel(map());
    // Differs from `a` in its imposter flag, which equality ignores.
    auto b = testModel(map(), "TestModel", std::nullopt, true);
    auto other = testModel(map(), "TestModelNoMaterials");
    EXPECT_TRUE(*a == *b);
    // Equal models must hash alike, or hashed containers would store the same model twice.
    EXPECT_EQ(a->hashValue(), b->hashValue());
    EXPECT_EQ(std::hash<Model>{}(*a), std::hash<Model>{}(*b));
    EXPECT_FALSE(*a == *other);
}

TEST_F(ModelTest, ConfigurationErrorsStopTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char *name;
        std::optional<std::string> normal;
        const char *message;
    };
    // The messages are regular expressions matched against the child's error output, so `.*`
    // stands for whatever directory the fixtures are in.
    const Case cases[] = {
        {"NoSuchModel", std::nullopt, "Fatal error: Unable to find model with name: NoSuchModel"},
        {"TestModel", "TestModel_Normal", "Fatal error: Failed to find normal map"},
        {"TestModelUntextured", std::nullopt, "Fatal error: Failed to load diffuse texture"},
        {"TestModelBroken", std::nullopt,
         "Fatal error: Failed to load asset with URL: file://.*TestModelBroken.obj"},
    };
    for (const Case &c : cases)
        EXPECT_DEATH(testModel(map(), c.name, c.normal), c.message) << c.name;
}

TEST_F(ModelTest, BatchedDrawsPickThePipelineAndSkipPlainMeshAttachments) {
    // Room for four records; the draws below start at the third and use two, so they end exactly
    // at the buffer's end.
    auto buffer = renderer().device()->newBuffer(4 * sizeof(ModelMeshInstanceUniforms));
    const std::vector<std::shared_ptr<Marker>> markers = {
        std::make_shared<Marker>(map(), ModelSet{}, "a", LatLon(0, 0)),
        std::make_shared<Marker>(map(), ModelSet{}, "b", LatLon(0, 0))};
    auto attachment = std::make_shared<ModelAttachment>(map(), nullptr, Rect(0, 0, 0.5, 0.5));

    struct Case {
        std::shared_ptr<RebuiltModel> model;
        std::vector<std::string> pipelines;
    };
    // TestModel gives one draw for each of its two submeshes and then the attachment. The imposter
    // flag changes the submesh pipeline but not the attachment's. Without submeshes nothing is
    // drawn, not even the attachment.
    const Case cases[] = {
        {testModel(map()), {"Model", "Model", "Model Attachment"}},
        {testModel(map(), "TestModel", std::nullopt, true),
         {"Model (Imposter)", "Model (Imposter)", "Model Attachment"}},
        {testModel(map(), "TestModelNoMaterials"), {}},
    };
    for (const Case &c : cases) {
        // The plain mesh comes first, so the test also shows that skipping it does not stop the
        // attachment after it from being drawn.
        c.model->attachments() = {std::make_shared<Mesh>(&renderer()), attachment};
        RecordingRenderCommandEncoder encoder;
        c.model->render(encoder, markers, buffer, 2 * sizeof(ModelMeshInstanceUniforms));
        std::vector<std::string> pipelines;
        for (const auto &draw : encoder.draws) {
            pipelines.push_back(draw.pipeline);
            EXPECT_EQ(draw.instanceCount, 2u);
            // The offset is passed to render in bytes and reaches the draw as a record number: two
            // records in gives base instance 2.
            EXPECT_EQ(draw.baseInstance, 2u) << "the bin's first record";
        }
        EXPECT_EQ(pipelines, c.pipelines) << c.model->name();
    }
}

} // namespace
} // namespace qz
