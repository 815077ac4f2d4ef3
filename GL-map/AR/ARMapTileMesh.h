#pragma once

#include "Math/Matrix4.h"
#include "Renderer/Mesh.h"
#include "Tiles/MapTileCoord.h"

#include <memory>

namespace qz {

class Map;
class Texture;
class URLSessionDataTask;

// One satellite tile of the table map: a thin slab whose top face shows the tile's imagery, which
// it downloads itself through the map's tile image cache. A failed download leaves it blank.
class ARMapTileMesh : public Mesh, public std::enable_shared_from_this<ARMapTileMesh> {
public:
    // Starts the download at once. The map must have a renderer.
    static std::shared_ptr<ARMapTileMesh> make(Map &map, const MapTileCoord &coord, double width = 1.0,
                                               double height = 1.0);
    ~ARMapTileMesh() override;

    const MapTileCoord &coord() const { return coord_; }
    double width() const { return width_; }
    double height() const { return height_; }
    double groundHeight() const { return groundHeight_; }
    const std::shared_ptr<Texture> &texture() const { return texture_; }
    const Matrix4 &modelMatrix() const { return modelMatrix_; }
    void setModelMatrix(const Matrix4 &m) { modelMatrix_ = m; }
    const Matrix4 &localMatrix() const { return localMatrix_; }
    void setLocalMatrix(const Matrix4 &m) { localMatrix_ = m; }
    bool isFetchingRasterTileImagery();
    bool hasFetchedRasterTileImagery();

    void uploadVertexData() override;
    void render(GPURenderCommandEncoder &commandEncoder) override;
    // Cancels the download and gives up the texture.
    void destroy() override;

private:
    ARMapTileMesh(Map &map, const MapTileCoord &coord, double width, double height);
    void fetchRasterTileImagery();
    void storeTexture(std::shared_ptr<Texture> texture);
    void downloadFailed();

    Map &map_;
    std::shared_ptr<Texture> texture_;
    MapTileCoord coord_;
    double width_;
    double height_;
    double groundHeight_ = 0.05;
    Matrix4 modelMatrix_ = Matrix4::identity();
    Matrix4 localMatrix_ = Matrix4::identity();
    // The task and both flags are read and written under the mesh's mutex.
    std::shared_ptr<URLSessionDataTask> rasterTileNetworkTask_;
    bool fetchingRasterTileImagery_ = false;
    bool hasFetchedRasterTileImagery_ = false;
};

} // namespace qz
