#pragma once

#include "Math/Intersection/BoundingSphere.h"
#include "Math/Transform.h"
#include "PThreadMutex.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qz {

class GPUBuffer;
class GPURenderCommandEncoder;
class MapRenderer;

// Base of everything the renderer draws: a transform, a bounding sphere for culling, a dirty
// flag for its vertices and up to three GPU buffers. Subclasses upload and draw themselves.
class Mesh {
public:
    explicit Mesh(MapRenderer *renderer);
    virtual ~Mesh() = default;
    Mesh(const Mesh &) = delete;
    Mesh &operator=(const Mesh &) = delete;

    virtual void destroy() {}
    virtual void uploadVertexData() {}
    virtual void render(GPURenderCommandEncoder &commandEncoder) {}

    std::vector<float> &data() { return data_; }
    bool isCullingDisabled() const { return isCullingDisabled_; }
    void setCullingDisabled(bool disabled) { isCullingDisabled_ = disabled; }
    bool isRenderingDisabled() const { return isRenderingDisabled_; }
    void setRenderingDisabled(bool disabled) { isRenderingDisabled_ = disabled; }

    // The zero sphere, stored, when none was set.
    const BoundingSphere &boundingSphere();
    void setBoundingSphere(const BoundingSphere &sphere) { boundingSphere_ = sphere; }
    // Created with default values on first use.
    const std::shared_ptr<Transform> &transform();
    void setTransform(std::shared_ptr<Transform> transform) { transform_ = std::move(transform); }
    // Guards the dirty flag; created on first use.
    PThreadMutex &mutex();

    // Read and written under mutex().
    bool dirtyVertices() const { return dirtyVertices_; }
    void setDirtyVertices(bool dirty) { dirtyVertices_ = dirty; }

    MapRenderer *renderer() const { return renderer_; }
    const std::shared_ptr<GPUBuffer> &vertexBuffer() const { return vertexBuffer_; }
    const std::shared_ptr<GPUBuffer> &indexBuffer() const { return indexBuffer_; }
    const std::shared_ptr<GPUBuffer> &uniformBuffer() const { return uniformBuffer_; }

protected:
    std::vector<float> data_;
    bool isCullingDisabled_ = false;
    bool isRenderingDisabled_ = false;
    std::optional<BoundingSphere> boundingSphere_;
    std::shared_ptr<Transform> transform_;
    std::once_flag mutexOnce_;
    std::unique_ptr<PThreadMutex> mutex_;
    bool dirtyVertices_ = true;
    MapRenderer *renderer_;
    std::shared_ptr<GPUBuffer> vertexBuffer_;
    std::shared_ptr<GPUBuffer> indexBuffer_;
    std::shared_ptr<GPUBuffer> uniformBuffer_;
};

} // namespace qz
