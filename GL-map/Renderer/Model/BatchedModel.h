#pragma once

#include "Renderer/Model/Model.h"

namespace qz {

class GPUBuffer;
class Marker;

// A model drawn for many markers at once: one instanced draw per submesh, each instance placed by
// its record in the marker manager's per-instance buffer.
class BatchedModel : public Model {
public:
    using Model::Model;
    using Model::render;

    // Kept for the host; drawing does not consult it.
    bool alphaEnabled() const { return alphaEnabled_; }
    void setAlphaEnabled(bool enabled) { alphaEnabled_ = enabled; }

    // Draws `markers`, whose instance records start `offset` bytes into `markerUniformBuffer`,
    // and then the model's attachments for the same instances.
    virtual void render(GPURenderCommandEncoder &commandEncoder,
                        const std::vector<std::shared_ptr<Marker>> &markers,
                        const std::shared_ptr<GPUBuffer> &markerUniformBuffer, std::size_t offset);

private:
    bool alphaEnabled_ = false;
};

} // namespace qz
