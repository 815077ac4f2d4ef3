#pragma once

#include "Math/Rect.h"
#include "Math/Vector4.h"
#include "Renderer/Mesh.h"
#include "Renderer/ShaderTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qz {

class GPUBuffer;
class Map;
class MapLabel;

// The visible labels of one rebuild as textured quads in viewport points: glyph quads in the
// base mesh's buffers, icon and stalk quads in buffers of their own. Drawn last in the frame: the
// text's outline pass, its fill pass, then icons and stalks.
class LabelMesh : public Mesh {
public:
    // 16-bit indices: each list holds at most this many quads; a rebuild drops what goes beyond.
    static constexpr std::size_t MAX_QUADS = 65536 / 4;

    // The map's renderer must exist.
    explicit LabelMesh(Map &map);

    void clear();
    // Appends the label's icon, stalk and glyph quads.
    void add(const MapLabel &label);
    // Appends one quad (two triangles) to a pair of lists.
    static void addQuad(std::vector<LabelVertex> &vertices, std::vector<std::uint16_t> &indices,
                        const Vector4 &textColor, const Vector4 &outlineColor, const Rect &rect,
                        const Rect &uv);

    void uploadVertexData() override;
    void render(GPURenderCommandEncoder &commandEncoder) override;

    const std::vector<LabelVertex> &vertices() const { return vertices_; }
    const std::vector<std::uint16_t> &indices() const { return indices_; }
    const std::vector<LabelVertex> &iconVertices() const { return iconVertices_; }
    const std::vector<std::uint16_t> &iconIndices() const { return iconIndices_; }
    const std::shared_ptr<GPUBuffer> &iconBuffer() const { return iconBuffer_; }
    const std::shared_ptr<GPUBuffer> &iconIndexBuffer() const { return iconIndexBuffer_; }

private:
    Map &map_;
    std::vector<LabelVertex> vertices_;
    std::vector<std::uint16_t> indices_;
    std::shared_ptr<GPUBuffer> iconBuffer_;
    std::shared_ptr<GPUBuffer> iconIndexBuffer_;
    std::vector<LabelVertex> iconVertices_;
    std::vector<std::uint16_t> iconIndices_;
};

} // namespace qz
