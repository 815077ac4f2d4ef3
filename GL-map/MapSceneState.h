#pragma once

#include "MapRenderPass.h"
#include "Math/Intersection/CullingVolume.h"

namespace qz {

class MapCamera;

// What every renderable reads about the current frame.
struct MapSceneState {
    // The camera that built it; it outlives the state.
    MapCamera *camera = nullptr;
    bool cameraDirty = false;
    CullingVolume cullingVolume;
    double deltaTime = 0;
    double currentTS = 0;
    MapRenderPass renderPass = MapRenderPass::normal;
};

} // namespace qz
