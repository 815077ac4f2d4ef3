#pragma once

#include "Math/Rect.h"
#include "Renderer/Mesh.h"

#include <memory>

namespace qz {

class GPUTexture;
class Map;

// A texture drawn as a quad in screen space, over the scene and without writing depth.
class Sprite : public Mesh {
public:
    // `frame` in viewport points, origin top-left. The map's renderer must exist.
    Sprite(Map &map, std::shared_ptr<GPUTexture> texture, const Rect &frame);

    Map &map() const { return map_; }
    const std::shared_ptr<GPUTexture> &texture() const { return texture_; }
    void setTexture(std::shared_ptr<GPUTexture> texture) { texture_ = std::move(texture); }
    const Rect &frame() const { return frame_; }
    void setFrame(const Rect &frame);

    void render(GPURenderCommandEncoder &commandEncoder) override;

private:
    void writeVertices();

    Map &map_;
    std::shared_ptr<GPUTexture> texture_;
    Rect frame_;
};

} // namespace qz
