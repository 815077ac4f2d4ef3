#pragma once

#include "Math/Vector3.h"
#include "Renderer/Mesh.h"

#include <memory>
#include <string>
#include <vector>

namespace qz {

class Map;
class Texture;

// The star sky: a cube-mapped unit cube drawn first, behind everything.
class Skybox : public Mesh {
public:
    static constexpr std::size_t VERTEX_COUNT = 36;

    // The map's renderer must exist; six face files, +X, -X, +Y, -Y, +Z, -Z.
    Skybox(Map &map, const std::vector<std::string> &cubemapURLs, const Vector3 &position);

    Map &map() const { return map_; }
    const std::shared_ptr<Texture> &texture() const { return texture_; }

    void render(GPURenderCommandEncoder &commandEncoder) override;

private:
    Map &map_;
    std::shared_ptr<Texture> texture_;
};

} // namespace qz
