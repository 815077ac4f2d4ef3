#pragma once

#include "Math/LatLonRect.h"
#include "Math/Vector3.h"
#include "Platform/Image/Image.h"
#include "Renderer/Mesh.h"
#include "Renderer/ShaderTypes.h"
#include "Tiles/MapTileCoord.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qz {

class Map;
class MapTile;
class Texture;

// A tile's curved grid on the globe with skirts hanging from its edges, following the terrain
// heights when there are any, textured with the tile's (or an ancestor's) imagery.
class MapTileMesh : public Mesh {
public:
    MapTileMesh(const std::shared_ptr<MapTile> &tile, const MapTileCoord &coord);

    // Grid points per side: 40 below zoom 5, 20 from there on.
    static int gridSize(int zoom) { return zoom < 5 ? 40 : 20; }
    // (offset.x, offset.y, scale.x, scale.y) of a tile's area in an ancestor's image.
    static Float4 proxyUVOffsetAndScale(const MapTileCoord &coord, const MapTileCoord &ancestor);

    void rebuildVertices();
    void destroy() override;
    void uploadVertexData() override;
    void render(GPURenderCommandEncoder &commandEncoder) override;

    // Replaces the raster texture, giving up this mesh's share of the previous one. The mesh takes
    // over the share the new texture was made with.
    void setTexture(std::shared_ptr<Texture> texture);
    // The same for a texture that others hold too (an ancestor's imagery, the placeholder): the
    // mesh takes a share of its own.
    void setSharedTexture(std::shared_ptr<Texture> texture);
    const std::shared_ptr<Texture> &texture() const { return texture_; }
    void setTerrainImage(std::shared_ptr<const Image> image) { terrainImage_ = std::move(image); }
    const std::shared_ptr<const Image> &terrainImage() const { return terrainImage_; }

    const std::vector<MapTileVertex> &vertices() const { return vertices_; }
    const std::vector<std::uint32_t> &indices() const { return indices_; }
    const LatLonRect &rectangle() const { return rectangle_; }
    const MapTileCoord &coord() const { return coord_; }
    const Vector3 &centerCartesian() const { return centerCartesian_; }

private:
    void releaseTexture();
    const Texture *textureToDraw() const;

    Map &map_;
    std::weak_ptr<MapTile> tile_;
    MapTileMeshUniforms uniforms_{};
    std::vector<MapTileVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::shared_ptr<Texture> texture_;
    std::shared_ptr<const Image> terrainImage_;
    LatLonRect rectangle_;
    MapTileCoord coord_;
    Vector3 centerCartesian_;
};

} // namespace qz
