#pragma once

#include "Math/Matrix4.h"
#include "Renderer/Mesh.h"
#include "Renderer/ShaderTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz {

class Map;
class ModelMesh;
class QZMapView;
struct ModelAssetMesh;

// A textured triangle mesh loaded from a model file of the engine's resource bundle, split into
// submeshes with a diffuse texture and optionally a mask and a normal map. A model's identity is
// its name: two models loaded from the same file are equal, whatever else differs.
class Model : public Mesh {
public:
    struct SubmeshIndexOffset {
        // Bytes from the start of the index buffer.
        std::size_t index = 0;
        std::size_t count = 0;
    };

    // Loads `name.type` from the engine bundle. Host calls look like ("AW139_LOD0", "obj",
    // "AW139_Diffuse", "AW139_Normal", "AW139_Mask"). Missing files are configuration errors
    // and stop the program; a missing mask is tolerated.
    Model(std::string name, std::string type, std::string diffuse, std::optional<std::string> normal,
          std::optional<std::string> mask, QZMapView &mapView, bool imposter, double minLODDistance);
    Model(std::string name, std::string type, std::string diffuse, std::optional<std::string> normal,
          std::optional<std::string> mask, Map &map, bool imposter, double minLODDistance);

    Map &map() const { return map_; }
    const std::vector<std::shared_ptr<ModelMesh>> &submeshes() const { return submeshes_; }
    const std::vector<ModelVertex> &vertices() const { return vertices_; }
    const std::vector<std::uint32_t> &indices() const { return indices_; }
    const Matrix4 &modelMatrix() const { return modelMatrix_; }
    void setModelMatrix(const Matrix4 &matrix) { modelMatrix_ = matrix; }
    const std::string &name() const { return name_; }
    bool imposter() const { return imposter_; }
    const std::string &diffuse() const { return diffuse_; }
    const std::optional<std::string> &normal() const { return normal_; }
    const std::optional<std::string> &mask() const { return mask_; }
    // Drawn after the model with the same instances; only ModelAttachment entries are drawn.
    std::vector<std::shared_ptr<Mesh>> &attachments() { return attachments_; }
    const std::vector<std::shared_ptr<Mesh>> &attachments() const { return attachments_; }
    const std::vector<SubmeshIndexOffset> &submeshIndexOffsets() const { return submeshIndexOffsets_; }
    // The smallest camera distance (world units) at which this model is a marker's level of detail.
    double minLODDistance() const { return minLODDistance_; }

    // The hash of the name only.
    std::size_t hashValue() const { return hashValue_; }
    friend bool operator==(const Model &a, const Model &b) { return a.hashValue_ == b.hashValue_; }

    // Creates the vertex and index buffers on the first call after the data changed.
    void uploadVertexData() override;
    // One plain draw of the whole model with the pipeline and textures the caller has set.
    void render(GPURenderCommandEncoder &commandEncoder) override;

protected:
    // Builds the vertices, indices and submeshes from a mesh of the model file: submeshes without a
    // material are skipped, indices of any supported width are widened to 32 bits, tangents are
    // derived and the bounding sphere encloses every vertex.
    void generateGLVertices(const ModelAssetMesh &mesh);

private:
    void load(const std::string &type);
    void generateTangentsAndBitangents();

    Map &map_;
    std::vector<std::shared_ptr<ModelMesh>> submeshes_;
    std::vector<ModelVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    Matrix4 modelMatrix_ = Matrix4::identity();
    std::string name_;
    std::size_t hashValue_;
    bool imposter_;
    std::string diffuse_;
    std::optional<std::string> normal_;
    std::optional<std::string> mask_;
    std::vector<std::shared_ptr<Mesh>> attachments_;
    std::vector<SubmeshIndexOffset> submeshIndexOffsets_;
    double minLODDistance_;
};

} // namespace qz

template <>
struct std::hash<qz::Model> {
    std::size_t operator()(const qz::Model &model) const noexcept { return model.hashValue(); }
};
