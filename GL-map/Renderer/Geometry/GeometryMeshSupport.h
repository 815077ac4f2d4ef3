#pragma once

#include "Map.h"
#include "Math/Math.h"
#include "Math/Vector3.h"
#include "Renderer/Mesh.h"
#include "Support/Log.h"

#include <utility>

namespace qz {

// Shared by the line and polygon meshes.

// The renderer that draws an application mesh; a map without one is a programming error.
inline MapRenderer *requireRenderer(Map &map) {
    if (!map.renderer())
        qzFatalError("A geometry mesh needs a map with a renderer");
    return map.renderer();
}

inline void markVerticesDirty(Mesh &mesh) {
    mesh.mutex().sync([&mesh] { mesh.setDirtyVertices(true); });
}

// Reads and clears the dirty flag in one step.
inline bool takeDirtyVertices(Mesh &mesh) {
    return mesh.mutex().sync([&mesh] {
        const bool dirty = mesh.dirtyVertices();
        mesh.setDirtyVertices(false);
        return dirty;
    });
}

inline bool peekDirtyVertices(Mesh &mesh) {
    return mesh.mutex().sync([&mesh] { return mesh.dirtyVertices(); });
}

// Until a line is built its sphere covers the globe and more, so it is never culled unbuilt.
inline constexpr double UNBUILT_LINE_RADIUS = 20410.0384;

inline void writeHighLow(const Vector3 &position, Float3 &high, Float3 &low) {
    const Math::HighLowVector3 encoded = Math::encodeHighPrecisionVector3(position);
    high = encoded.high;
    low = encoded.low;
}

} // namespace qz
