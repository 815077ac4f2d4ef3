#pragma once

#include "Map.h"
#include "Support/Log.h"

#include <string>

namespace qz {

class MapRenderer;

// The renderer an AR mesh is made with; a map without one is a programming error.
inline MapRenderer *arMeshRenderer(Map &map, const char *mesh) {
    if (!map.renderer())
        qzFatalError(std::string(mesh) + " needs the map's renderer");
    return map.renderer();
}

} // namespace qz
