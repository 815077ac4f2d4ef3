/*
 * Supplies a mesh's bounding sphere, transform and mutex, each made when first asked for.
 */
#include "Renderer/Mesh.h"

namespace qz {

Mesh::Mesh(MapRenderer *renderer) : renderer_(renderer) {}

const BoundingSphere &Mesh::boundingSphere() {
    if (!boundingSphere_)
        boundingSphere_ = BoundingSphere();
    return *boundingSphere_;
}

const std::shared_ptr<Transform> &Mesh::transform() {
    if (!transform_)
        transform_ = std::make_shared<Transform>();
    return transform_;
}

PThreadMutex &Mesh::mutex() {
    // call_once lets several threads ask first and still share one mutex.
    std::call_once(mutexOnce_, [this] { mutex_ = std::make_unique<PThreadMutex>(); });
    return *mutex_;
}

} // namespace qz
