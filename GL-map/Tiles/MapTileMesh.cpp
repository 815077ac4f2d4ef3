/*
 * Turns a map tile into a triangle mesh on the globe and draws it. Building runs on the CPU: a
 * grid of points is placed by latitude and longitude, raised by terrain heights, shaded, and
 * fringed with skirts that hide cracks between neighbours. It ends by setting a dirty flag, which
 * the next drawn frame consumes to create the GPU buffers and uniforms. The tile is held weakly,
 * so building and uploading stop once it is gone, while the mesh owns one share of its texture.
 */
#include "Tiles/MapTileMesh.h"

#include "Map.h"
#include "MapRenderer.h"
#include "Math/Constants.h"
#include "Math/Intersection/BoundingSphere.h"
#include "Math/Math.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Renderer/Texture.h"
#include "Tiles/HeightMap.h"
#include "Tiles/MapTile.h"

#include <cmath>
#include <cstring>

namespace qz {

namespace {

// Skirts hang this far (5000 m) below their edge vertex: measured from the sphere instead, they
// would stand up as fences wherever the sea floor lies deeper than that.
constexpr double SKIRT_DEPTH = 4.0;

// Inverse of the Mercator projection, in radians: y = 0 gives 2 * atan(1) - pi/2 = 0, the equator.
double latitudeOf(double y) {
    return 2 * std::atan(std::exp(y / EARTH_RADIUS)) - Math::halfPi;
}
double longitudeOf(double x, double halfCircumference) {
    return x / halfCircumference * Math::pi;
}

// The y axis runs through the north pole; latitude 0, longitude 0 lies on +z and longitude 90
// degrees east on +x.
Vector3 globePoint(double lat, double lon, double radius) {
    return Vector3(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)) * radius;
}

// The position is split into two float parts because a single float would drop digits of the
// double. The normal points straight out from the globe's centre, so p must not be the origin.
MapTileVertex makeVertex(const Vector3 &p, double u, double v) {
    const Math::HighLowVector3 split = Math::encodeHighPrecisionVector3(p);
    MapTileVertex vertex{};
    vertex.positionHigh = split.high;
    vertex.positionLow = split.low;
    vertex.normal = (p / p.length()).simd();
    vertex.uv = Float2{static_cast<float>(u), static_cast<float>(v)};
    return vertex;
}

// Terrain lights by its slopes: each grid normal follows the surface through its neighbours instead
// of pointing straight up from the globe's centre.
void shadeRelief(std::vector<MapTileVertex> &grid, const std::vector<Vector3> &points, int n) {
    auto at = [&points, n](int r, int c) {
        return points[static_cast<std::size_t>(r) * n + c];
    };
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // Differences span both neighbours; at the grid's border the index is clamped, which
            // leaves a one-sided difference instead of reading outside the grid.
            const Vector3 east = at(r, std::min(c + 1, n - 1)) - at(r, std::max(c - 1, 0));
            const Vector3 south = at(std::min(r + 1, n - 1), c) - at(std::max(r - 1, 0), c);
            // South cross east points away from the globe. The check below turns the normal round
            // should it ever face inward.
            Vector3 normal = south.cross(east).normalized();
            if (normal.dot(at(r, c)) < 0)
                normal = -normal;
            grid[static_cast<std::size_t>(r) * n + c].normal = normal.simd();
        }
}

} // namespace

// The tile must already be owned by a shared pointer, and tile_ and coord_ must be set before
// rebuildVertices runs, since it reads both. Without a renderer the geometry is still built, but
// no uniform buffer is made.
MapTileMesh::MapTileMesh(const std::shared_ptr<MapTile> &tile, const MapTileCoord &coord)
    : Mesh(tile->map().renderer()), map_(tile->map()), tile_(tile), coord_(coord) {
    const Vector2 origin = tile->tileOrigin();
    const Rect bounds = tile->boundsMeters();
    const double half = map_.projection()->halfCircumferenceMeters;
    rectangle_ =
        LatLonRect(longitudeOf(origin.x, half), latitudeOf(origin.y),
                   longitudeOf(origin.x + bounds.size.x, half), latitudeOf(origin.y + bounds.size.y));
    if (renderer_)
        uniformBuffer_ = renderer_->device()->newBuffer(sizeof(MapTileMeshUniforms), "Uniforms");
    // The midpoint is taken in projected metres, so its latitude is not the mean of the two edge
    // latitudes. Vertices are stored in globe coordinates, not relative to this centre.
    centerCartesian_ = globePoint(latitudeOf(origin.y + bounds.size.y / 2),
                                  longitudeOf(origin.x + bounds.size.x / 2, half), EARTH_RADIUS);
    rebuildVertices();
    transform()->setPos(centerCartesian_);
}

// Example: tile (5, 6) one level below ancestor (2, 3) gives e = 2, offsetX = (5 - 4) / 2 = 0.5, h
// = (6 - 6 + 1) / 2 = 0.5 and offsetY = 0.5, with scale 0.5. Tile rows count from the north while
// v grows northward, hence the flip: the southern sibling (5, 7) gets offsetY 0.
Float4 MapTileMesh::proxyUVOffsetAndScale(const MapTileCoord &coord, const MapTileCoord &ancestor) {
    const double e = std::ldexp(1.0, coord.z() - ancestor.z());
    const double offsetX = (coord.x() - e * ancestor.x()) / e;
    const double h = (coord.y() - e * ancestor.y() + 1) / e;
    const double offsetY = 1 - std::max(h, 0.0);
    return Float4{static_cast<float>(offsetX), static_cast<float>(offsetY), static_cast<float>(1 / e),
                  static_cast<float>(1 / e)};
}

// Rebuilds all geometry from the tile's bounds and the current terrain image. Call it again after
// setTerrainImage, which only stores the image.
void MapTileMesh::rebuildVertices() {
    auto tile = tile_.lock();
    if (!tile)
        return;
    const int n = gridSize(coord_.z());
    // Identity unless the heights come from an ancestor's image; then u and v are mapped into this
    // tile's part of that image.
    Float4 terrainMapping{0, 0, 1, 1};
    if (tile->terrainProxyCoord())
        terrainMapping = proxyUVOffsetAndScale(coord_, *tile->terrainProxyCoord());
    std::optional<HeightMap> heights;
    if (terrainImage_)
        heights = HeightMap::fromImage(*terrainImage_);

    const Vector2 origin = tile->tileOrigin();
    const Rect bounds = tile->boundsMeters();
    const double half = map_.projection()->halfCircumferenceMeters;

    std::vector<MapTileVertex> grid;
    std::vector<Vector3> points;
    grid.reserve(static_cast<std::size_t>(n) * n);
    points.reserve(grid.capacity());
    // Edge lists of (grid index, skirt vertex) pairs in build order.
    std::vector<std::pair<std::uint32_t, MapTileVertex>> north, south, east, west;
    for (int r = 0; r < n; ++r) {
        // Row 0 is the northern edge with v = 1 and the last row the southern edge with v = 0.
        // Dividing by n - 1 puts the outer points exactly on the tile's bounds.
        const double v = 1 - static_cast<double>(r) / (n - 1);
        for (int c = 0; c < n; ++c) {
            const double u = static_cast<double>(c) / (n - 1);
            double height = 0;
            if (heights)
                height = heights->sample(terrainMapping.x + terrainMapping.z * u,
                                         terrainMapping.y + terrainMapping.w * v);
            const double lat = latitudeOf(origin.y + v * bounds.size.y);
            const double lon = longitudeOf(origin.x + u * bounds.size.x, half);
            const double radius = EARTH_RADIUS + height * METER_SCALE;
            const Vector3 p = globePoint(lat, lon, radius);
            const auto index = static_cast<std::uint32_t>(grid.size());
            grid.push_back(makeVertex(p, u, v));
            points.push_back(p);
            // The skirt vertex shares latitude, longitude and uv with its edge point, so the
            // edge's texels are stretched downward. A corner point enters two lists and gets a
            // skirt vertex in each.
            const MapTileVertex skirt = makeVertex(globePoint(lat, lon, radius - SKIRT_DEPTH), u, v);
            if (r == 0)
                north.emplace_back(index, skirt);
            if (r == n - 1)
                south.emplace_back(index, skirt);
            if (c == 0)
                west.emplace_back(index, skirt);
            if (c == n - 1)
                east.emplace_back(index, skirt);
        }
    }

    // Only grid normals change here; the skirt vertices made above keep their radial normals.
    if (heights)
        shadeRelief(grid, points, n);

    std::vector<MapTileVertex> vertices = std::move(grid);
    std::vector<std::uint32_t> indices;
    // Appends one edge's skirt vertices and joins them to the grid with two triangles per segment.
    // With n = 20 the grid fills 0 to 399, so the north skirt starts at 400, south at 420, east at
    // 440 and west at 460.
    auto addSkirt = [&vertices, &indices](const auto &edge, bool likeNorth) {
        const auto first = static_cast<std::uint32_t>(vertices.size());
        for (const auto &[gridIndex, skirt] : edge)
            vertices.push_back(skirt);
        for (std::size_t k = 0; k + 1 < edge.size(); ++k) {
            const std::uint32_t g0 = edge[k].first, g1 = edge[k + 1].first;
            const auto s0 = static_cast<std::uint32_t>(first + k),
                       s1 = static_cast<std::uint32_t>(first + k + 1);
            // North and south lists run west to east, east and west lists north to south. Seen
            // from outside the tile, north and east therefore run right to left and need the
            // opposite winding to stay counterclockwise.
            if (likeNorth)
                indices.insert(indices.end(), {g1, s1, g0, s1, s0, g0});
            else
                indices.insert(indices.end(), {g0, s1, g1, g0, s0, s1});
        }
    };
    // Vertices go north, south, east, west; indices north, south, east, west as well.
    addSkirt(north, true);
    addSkirt(south, false);
    addSkirt(east, true);
    addSkirt(west, false);
    for (int r = 0; r + 1 < n; ++r)
        for (int c = 0; c + 1 < n; ++c) {
            const auto a = static_cast<std::uint32_t>(r * n + c);
            const auto un = static_cast<std::uint32_t>(n);
            // Two counterclockwise triangles per cell, seen from above: northwest, southeast,
            // northeast, then northwest, southwest, southeast.
            indices.insert(indices.end(), {a, a + un + 1, a + 1, a, a + un, a + un + 1});
        }

    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    // The sphere encloses the raised surface points; the skirts are not counted.
    setBoundingSphere(BoundingSphere(points));
    mutex().sync([this] { dirtyVertices_ = true; });
}

void MapTileMesh::releaseTexture() {
    Texture::releaseShare(texture_);
}

void MapTileMesh::setTexture(std::shared_ptr<Texture> texture) {
    // Setting the held texture again must do nothing: releasing first would give up the share the
    // mesh still relies on.
    if (texture == texture_)
        return;
    releaseTexture();
    texture_ = std::move(texture);
}

void MapTileMesh::setSharedTexture(std::shared_ptr<Texture> texture) {
    // This test has to come before the count is raised, because setTexture returns early for the
    // same texture and the extra share would never be given back.
    if (texture == texture_)
        return;
    if (texture)
        texture->setRefCount(texture->refCount() + 1);
    setTexture(std::move(texture));
}

void MapTileMesh::destroy() {
    releaseTexture();
}

void MapTileMesh::uploadVertexData() {
    if (tile_.expired())
        return;
    // Reading and clearing the flag in one step means a rebuild that marks it afterwards is picked
    // up by the next upload.
    const bool dirty = mutex().sync([this] { return std::exchange(dirtyVertices_, false); });
    if (!dirty || !renderer_)
        return;
    auto tile = tile_.lock();
    GPUDevice &device = *renderer_->device();
    vertexBuffer_ = device.newBuffer(vertices_.data(), vertices_.size() * sizeof(MapTileVertex), "Vertices");
    indexBuffer_ = device.newBuffer(indices_.data(), indices_.size() * sizeof(std::uint32_t), "Indices");
    // Proxy coordinates are read here, so a change to them reaches the shaders only with the next
    // dirty upload. Without a proxy the mapping is the whole image.
    uniforms_.rasterUVOffsetAndScale =
        tile && tile->proxyCoord() ? proxyUVOffsetAndScale(coord_, *tile->proxyCoord()) : Float4{0, 0, 1, 1};
    uniforms_.terrainUVOffsetAndScale = tile && tile->terrainProxyCoord()
                                            ? proxyUVOffsetAndScale(coord_, *tile->terrainProxyCoord())
                                            : Float4{0, 0, 1, 1};
    std::memcpy(uniformBuffer_->contents(), &uniforms_, sizeof uniforms_);
}

// A tile without imagery shows nothing, unless imagery is on its way (or failed to come): then the
// globe is drawn opaque underneath rather than letting the stars show through it.
const Texture *MapTileMesh::textureToDraw() const {
    // An assigned texture counts only once it has its GPU texture; until then the fallback below
    // applies.
    if (texture_ && texture_->texture())
        return texture_.get();
    auto tile = tile_.lock();
    const auto &base = map_.tileBaseTexture();
    if (tile && base && tile->rasterImageryState().awaitsImagery())
        return base.get();
    return nullptr;
}

void MapTileMesh::render(GPURenderCommandEncoder &encoder) {
    // Choosing the texture before uploading spares GPU buffers for tiles that draw nothing; their
    // geometry stays marked dirty until they do.
    const Texture *texture = textureToDraw();
    if (indices_.empty() || vertices_.empty() || !texture)
        return;
    uploadVertexData();
    if (!vertexBuffer_)
        return;
    // Vertex slots 0, 1 and 2 carry vertices, camera and tile uniforms; these numbers must match
    // the shaders.
    encoder.setVertexBuffer(vertexBuffer_, 0, 0);
    encoder.setVertexBuffer(renderer_->cameraUniformBuffer(), 0, 1);
    encoder.setVertexBuffer(uniformBuffer_, 0, 2);
    encoder.setFragmentTexture(texture->texture(), 0);
    encoder.setFragmentBuffer(renderer_->cameraUniformBuffer(), 0, 0);
    encoder.setFragmentSamplerState(renderer_->mapTileSamplerState(), 0);
    encoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, indices_.size(), GPUIndexType::uint32,
                                  indexBuffer_, 0);
}

} // namespace qz
