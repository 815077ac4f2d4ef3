#pragma once

#include <cstddef>
#include <memory>

namespace qz {

class Texture;

// One submesh of a model: its textures and its range of the model's indices.
class ModelMesh {
public:
    ModelMesh(std::shared_ptr<Texture> diffuseTexture, std::shared_ptr<Texture> normalTexture,
              std::shared_ptr<Texture> maskTexture, std::size_t indicesStartIndex, std::size_t indicesCount)
        : diffuseTexture_(std::move(diffuseTexture)), normalTexture_(std::move(normalTexture)),
          maskTexture_(std::move(maskTexture)), indicesStartIndex_(indicesStartIndex),
          indicesCount_(indicesCount) {}

    const std::shared_ptr<Texture> &diffuseTexture() const { return diffuseTexture_; }
    // Optional: null when the model has none.
    const std::shared_ptr<Texture> &normalTexture() const { return normalTexture_; }
    // Always null: models carry no specular texture.
    const std::shared_ptr<Texture> &specularTexture() const { return specularTexture_; }
    // Optional: where the tint colour applies.
    const std::shared_ptr<Texture> &maskTexture() const { return maskTexture_; }
    // Indices of the model before this submesh's first.
    std::size_t indicesStartIndex() const { return indicesStartIndex_; }
    std::size_t indicesCount() const { return indicesCount_; }

private:
    std::shared_ptr<Texture> diffuseTexture_;
    std::shared_ptr<Texture> normalTexture_;
    std::shared_ptr<Texture> specularTexture_;
    std::shared_ptr<Texture> maskTexture_;
    std::size_t indicesStartIndex_;
    std::size_t indicesCount_;
};

} // namespace qz
