#pragma once

#include "Math/Vector3.h"
#include "Renderer/Mesh.h"

#include <cstddef>
#include <memory>
#include <span>

namespace qz {

class Map;
class Texture;

// The feature points the session found, drawn as dots while the user looks for a surface.
class ARPointCloudMesh : public Mesh {
public:
    static constexpr std::size_t MAX_POINTS = 150;

    // The map must have a renderer.
    explicit ARPointCloudMesh(Map &map);

    const std::shared_ptr<Texture> &dotTexture() const { return dotTexture_; }
    std::size_t numPoints() const { return numPoints_; }
    void setNumPoints(std::size_t count) { numPoints_ = std::min(count, MAX_POINTS); }

    // The first MAX_POINTS of the frame's points, in table coordinates.
    void updatePoints(std::span<const Vector3> points);
    void render(GPURenderCommandEncoder &commandEncoder) override;
    // Gives up this mesh's share of the dot texture.
    void destroy() override;

private:
    Map &map_;
    std::shared_ptr<Texture> dotTexture_;
    std::size_t numPoints_ = 0;
};

} // namespace qz
