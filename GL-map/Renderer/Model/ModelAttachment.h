#pragma once

#include "Math/Rect.h"
#include "Renderer/Mesh.h"

#include <memory>
#include <vector>

namespace qz {

class GPUBuffer;
class Map;
class Marker;
class QZMapView;
class Texture;

// A small textured quad drawn with every instance of its model, both faces: the spinning
// propeller and rotor discs. Its transform places it in model space; the shader spins it.
class ModelAttachment : public Mesh {
public:
    // `uv` selects the region of the texture, e.g. one cell of a 2x2 atlas.
    ModelAttachment(QZMapView &mapView, std::shared_ptr<Texture> texture, const Rect &uv);
    ModelAttachment(Map &map, std::shared_ptr<Texture> texture, const Rect &uv);

    Map &map() const { return map_; }
    // Multiplies the renderer's turning angle.
    float rotationSpeed() const { return rotationSpeed_; }
    void setRotationSpeed(float speed) { rotationSpeed_ = speed; }

    using Mesh::render;
    // Draws the quad once for every marker, whose instance records start `offset` bytes into
    // `markerUniformBuffer`. The caller has set the attachment pipeline.
    void render(GPURenderCommandEncoder &commandEncoder, const std::vector<std::shared_ptr<Marker>> &markers,
                const std::shared_ptr<GPUBuffer> &markerUniformBuffer, std::size_t offset);

private:
    Map &map_;
    std::shared_ptr<Texture> texture_;
    float rotationSpeed_ = 1.0f;
};

} // namespace qz
