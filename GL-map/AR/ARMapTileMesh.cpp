/*
 * Builds a textured slab and downloads its own image. make() starts the fetch; the reply is
 * decoded on the session's queue, then handed to the main queue, where storeTexture() keeps the
 * GPU texture and marks the map dirty. Until a texture is there, render() draws nothing. The task
 * and the two fetch flags are shared between those queues and change under the mesh's mutex, and
 * destroy() clears them so that a late image is dropped.
 */
#include "AR/ARMapTileMesh.h"

#include "AR/ARMeshRenderer.h"
#include "Map.h"
#include "MapRenderer.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/Image/ImageDecoder.h"
#include "Platform/Net/URLSessionDataTask.h"
#include "Renderer/ShaderTypes.h"
#include "Renderer/Texture.h"
#include "Support/Log.h"
#include "Tiles/MapTileImageCache.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace qz {

namespace {
constexpr std::size_t FLOATS_PER_VERTEX = 6;
// Corners 0–3 are the top face, 4–7 repeat their positions for the upper edge of the sides, and
// 8–11 are the lower edge. The repeat is needed because the face value differs between top and
// sides. With 6 floats each, the buffer holds 12 × 24 = 288 bytes.
constexpr std::size_t VERTEX_COUNT = 12;
// Top, north side, south side, east side, west side, bottom.
constexpr std::array<std::uint32_t, 36> SLAB_INDICES = {1,  2, 0, 1, 3, 2,  6, 7,  10, 11, 10, 7,
                                                        5,  4, 8, 9, 5, 8,  7, 5,  11, 9,  11, 5,
                                                        10, 8, 4, 4, 6, 10, 8, 10, 9,  10, 11, 9};

} // namespace

std::shared_ptr<ARMapTileMesh> ARMapTileMesh::make(Map &map, const MapTileCoord &coord, double width,
                                                   double height) {
    auto tile = std::shared_ptr<ARMapTileMesh>(new ARMapTileMesh(map, coord, width, height));
    // The fetch takes weak_from_this(), which works only once a shared_ptr owns the tile, so it
    // cannot start in the constructor.
    tile->fetchRasterTileImagery();
    return tile;
}

ARMapTileMesh::ARMapTileMesh(Map &map, const MapTileCoord &coord, double width, double height)
    : Mesh(arMeshRenderer(map, "ARMapTileMesh")), map_(map), coord_(coord), width_(width), height_(height) {}

ARMapTileMesh::~ARMapTileMesh() {
    destroy();
}

bool ARMapTileMesh::isFetchingRasterTileImagery() {
    return mutex().sync([this] { return fetchingRasterTileImagery_; });
}

bool ARMapTileMesh::hasFetchedRasterTileImagery() {
    return mutex().sync([this] { return hasFetchedRasterTileImagery_; });
}

void ARMapTileMesh::fetchRasterTileImagery() {
    // Testing and setting the flag under one lock lets a single caller start the download; a tile
    // already loading or loaded is left alone.
    const bool start = mutex().sync([this] {
        if (fetchingRasterTileImagery_ || hasFetchedRasterTileImagery_)
            return false;
        fetchingRasterTileImagery_ = true;
        return true;
    });
    if (!start)
        return;
    const MapOptions &options = map_.options();
    // A weak reference, so that a pending download does not keep a discarded tile alive.
    std::weak_ptr<ARMapTileMesh> weakTile = weak_from_this();
    auto task = map_.tileImageCache().dataTask(
        coord_.remoteRasterPath(options, map_.pixelScale()), coord_.rasterCacheKey(options),
        [weakTile](MapTileImageCache::Reply reply) {
            // On the session's queue: decode here, make GPU objects and touch the tile on the main queue.
            auto tile = weakTile.lock();
            if (!tile)
                return;
            // An error status counts as a failure even with a body, so a 404 page is never passed
            // to the decoder.
            if (!reply.body || reply.statusCode >= 400) {
                tile->downloadFailed();
                return;
            }
            // Undecodable bytes leave the tile marked in flight, so it stays blank.
            auto image = ImageDecoder::decode(*reply.body, false);
            if (!image)
                return;
            // The tile is captured weakly again, since it may go away before the main queue gets
            // here. The image sits behind a shared pointer, so copying the closure does not copy
            // its pixels.
            MainQueue::shared().async([weakTile, image = std::make_shared<const Image>(std::move(*image))] {
                auto tile = weakTile.lock();
                if (!tile)
                    return;
                if (auto texture = Texture::make(tile->renderer(), *image, false, false))
                    tile->storeTexture(std::move(texture));
            });
        });
    if (!task) {
        // No URL for this tile.
        downloadFailed();
        return;
    }
    // Stored before resume() starts the transfer, so that destroy() can cancel it from then on and
    // a quick reply finds the task there to clear.
    mutex().sync([&] { rasterTileNetworkTask_ = task; });
    task->resume();
}

// Moves the tile from loading to loaded in one locked step, so the flags never show both states at
// once.
void ARMapTileMesh::storeTexture(std::shared_ptr<Texture> texture) {
    std::shared_ptr<URLSessionDataTask> task;
    mutex().sync([&] {
        // A tile destroyed while its reply was on the way stays empty.
        if (!fetchingRasterTileImagery_)
            return;
        texture_ = std::move(texture);
        hasFetchedRasterTileImagery_ = true;
        fetchingRasterTileImagery_ = false;
        task = std::exchange(rasterTileNetworkTask_, nullptr);
    });
    // Cancelling runs the task's completion; never under the lock it may take.
    if (task)
        task->cancel();
    map_.markAsDirty(false);
}

// Reached from the session's queue on a bad reply and directly from the fetch when no task was
// made, hence the lock. It leaves both flags false.
void ARMapTileMesh::downloadFailed() {
    mutex().sync([this] {
        fetchingRasterTileImagery_ = false;
        rasterTileNetworkTask_.reset();
    });
}

void ARMapTileMesh::uploadVertexData() {
    // Reading and clearing the flag together means that vertices marked dirty later cause a fresh
    // upload at the next render.
    const bool dirty = mutex().sync([this] { return std::exchange(dirtyVertices_, false); });
    if (!dirty)
        return;
    // Half extents centre the slab on its origin: a width of 1 runs from -0.5 to 0.5 in x. The top
    // lies at y = 0 and the body hangs below it, down to -0.05 with the default ground height.
    const float w = static_cast<float>(width_ / 2), h = static_cast<float>(height_ / 2);
    const float g = static_cast<float>(groundHeight_);
    // x, y, z, face (1 top, -1 sides and bottom), u, v.
    const std::array<float, FLOATS_PER_VERTEX *VERTEX_COUNT> vertices = {
        -w, 0,  h, 1,  0, 1, w, 0,  h, 1,  1, 1, -w, 0,  -h, 1,  0, 0, w, 0,  -h, 1,  1, 0,
        -w, 0,  h, -1, 0, 0, w, 0,  h, -1, 1, 0, -w, 0,  -h, -1, 0, 1, w, 0,  -h, -1, 1, 1,
        -w, -g, h, -1, 0, 0, w, -g, h, -1, 1, 0, -w, -g, -h, -1, 0, 1, w, -g, -h, -1, 1, 1,
    };
    GPUDevice &device = *renderer_->device();
    vertexBuffer_ = device.newBuffer(vertices.data(), sizeof vertices, "AR Map Tile Mesh (Vertices)");
    indexBuffer_ = device.newBuffer(SLAB_INDICES.data(), sizeof SLAB_INDICES, "AR Map Tile Mesh (Indices)");
    uniformBuffer_ = device.newBuffer(sizeof(ARMapTileMeshUniforms), "AR Map Tile Mesh (Uniforms)");
    if (!vertexBuffer_ || !indexBuffer_ || !uniformBuffer_)
        qzFatalError("ARMapTileMesh could not create its buffers");
}

void ARMapTileMesh::render(GPURenderCommandEncoder &encoder) {
    // Must come first: the first call creates the buffers that the rest of this method writes to
    // and binds.
    uploadVertexData();
    if (!texture_ || !texture_->texture() || !indexBuffer_)
        return;
    const ARMapTileMeshUniforms uniforms{modelMatrix_.simd()};
    std::memcpy(uniformBuffer_->contents(), &uniforms, sizeof uniforms);
    encoder.setRenderPipelineState(renderer_->arMapTilePipelineState());
    encoder.setVertexBuffer(vertexBuffer_, 0, 0);
    encoder.setVertexBuffer(renderer_->cameraUniformBuffer(), 0, 1);
    encoder.setVertexBuffer(uniformBuffer_, 0, 2);
    encoder.setFragmentTexture(texture_->texture(), 0);
    encoder.setFragmentSamplerState(renderer_->mapTileSamplerState(), 0);
    encoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, SLAB_INDICES.size(), GPUIndexType::uint32,
                                  indexBuffer_, 0);
}

void ARMapTileMesh::destroy() {
    std::shared_ptr<URLSessionDataTask> task;
    // Clearing the in-flight flag is what makes storeTexture() discard an image already queued for
    // the main thread.
    mutex().sync([&] {
        hasFetchedRasterTileImagery_ = false;
        fetchingRasterTileImagery_ = false;
        task = std::exchange(rasterTileNetworkTask_, nullptr);
    });
    if (task)
        task->cancel();
    Texture::releaseShare(texture_);
}

} // namespace qz
