#pragma once

#include "Renderer/ShaderTypes.h"

#include <memory>
#include <semaphore>

namespace qz {

class GPUBuffer;
class GPUCommandQueue;
class GPUDepthStencilState;
class GPUDevice;
class GPULibrary;
class GPURenderCommandEncoder;
class GPURenderPipelineState;
class GPUSamplerState;
class Map;
class TextureCache;

// The map's GPU front end: builds every pipeline, sampler and depth state once, fills the camera
// uniforms and encodes each frame in a fixed order: sky, tiles, pole caps, atmosphere, markers,
// the application's meshes, labels. One frame in flight.
class MapRenderer {
public:
    // The map's view must have a device ("Failed to find Metal device" otherwise).
    explicit MapRenderer(Map &map);
    ~MapRenderer();
    MapRenderer(const MapRenderer &) = delete;
    MapRenderer &operator=(const MapRenderer &) = delete;

    // Fills the camera uniforms and advances the clocks.
    void updateDynamicBuffers();
    // Encodes and commits one normal frame; false when it could not be drawn.
    bool render();
    // The augmented-reality frame: the AR manager's scene in a pass of its own, outside the
    // frames-in-flight slot.
    bool renderAR();
    // The frame of the map's mode: render() or, while AR runs, renderAR().
    bool renderFrame();
    // The frame's draw calls, in order, into any encoder.
    void encodeScene(GPURenderCommandEncoder &encoder);

    Map &map() const { return map_; }
    const std::shared_ptr<GPUDevice> &device() const { return device_; }
    const std::shared_ptr<GPUCommandQueue> &commandQueue() const { return commandQueue_; }
    const std::shared_ptr<TextureCache> &textureCache() const { return textureCache_; }
    const std::shared_ptr<GPUBuffer> &cameraUniformBuffer() const { return cameraUniformBuffer_; }
    double time() const { return time_; }
    double attachmentRotation() const { return attachmentRotation_; }

    const std::shared_ptr<GPURenderPipelineState> &mapTilePipelineState() const {
        return mapTilePipelineState_;
    }
    const std::shared_ptr<GPURenderPipelineState> &mapPoleCapPipelineState() const {
        return mapPoleCapPipelineState_;
    }
    const std::shared_ptr<GPURenderPipelineState> &skyboxPipelineState() const {
        return skyboxPipelineState_;
    }
    const std::shared_ptr<GPURenderPipelineState> &polygonPipelineState() const {
        return polygonPipelineState_;
    }
    const std::shared_ptr<GPURenderPipelineState> &flatShadedPolygonPipelineState() const {
        return flatShadedPolygonPipelineState_;
    }
    const std::shared_ptr<GPURenderPipelineState> &atmospherePipelineState() const {
        return atmospherePipelineState_;
    }
    const std::shared_ptr<GPURenderPipelineState> &modelPipelineState() const { return modelPipelineState_; }
    const std::shared_ptr<GPURenderPipelineState> &modelNormalMapPipelineState() const {
        return modelNormalMapPipelineState_;
    }
    const std::shared_ptr<GPURenderPipelineState> &modelImposterPipelineState() const {
        return modelImposterPipelineState_;
    }
    const std::shared_ptr<GPURenderPipelineState> &modelAttachmentPipelineState() const {
        return modelAttachmentPipelineState_;
    }
    const std::shared_ptr<GPURenderPipelineState> &polylinePipelineState() const {
        return polylinePipelineState_;
    }
    const std::shared_ptr<GPURenderPipelineState> &polylineExtrusionPipelineState() const {
        return polylineExtrusionPipelineState_;
    }
    const std::shared_ptr<GPURenderPipelineState> &labelPipelineState() const { return labelPipelineState_; }
    const std::shared_ptr<GPURenderPipelineState> &labelIconPipelineState() const {
        return labelIconPipelineState_;
    }
    const std::shared_ptr<GPURenderPipelineState> &arCameraPreviewState() const {
        return arCameraPreviewState_;
    }
    const std::shared_ptr<GPURenderPipelineState> &arMapTilePipelineState() const {
        return arMapTilePipelineState_;
    }
    const std::shared_ptr<GPURenderPipelineState> &arPointPipelineState() const {
        return arPointPipelineState_;
    }
    const std::shared_ptr<GPURenderPipelineState> &spritePipelineState() const {
        return spritePipelineState_;
    }

    const std::shared_ptr<GPUSamplerState> &fontAtlasSamplerState() const { return fontAtlasSamplerState_; }
    const std::shared_ptr<GPUSamplerState> &mapTileSamplerState() const { return mapTileSamplerState_; }
    const std::shared_ptr<GPUSamplerState> &modelDiffuseSamplerState() const {
        return modelDiffuseSamplerState_;
    }

    const std::shared_ptr<GPUDepthStencilState> &noDepthWriteState() const { return noDepthWriteState_; }
    const std::shared_ptr<GPUDepthStencilState> &defaultDepthState() const { return defaultDepthState_; }
    const std::shared_ptr<GPUDepthStencilState> &equalDepthState() const { return equalDepthState_; }
    const std::shared_ptr<GPUDepthStencilState> &alwaysNoDepthWriteState() const {
        return alwaysNoDepthWriteState_;
    }

private:
    void buildPipelines(const GPULibrary &library);
    void buildSamplers();
    void buildDepthStates();
    void acquireFrameSlot();

    std::shared_ptr<TextureCache> textureCache_;
    Map &map_;
    std::shared_ptr<GPUDevice> device_;
    std::shared_ptr<GPUCommandQueue> commandQueue_;
    std::shared_ptr<GPURenderPipelineState> mapTilePipelineState_, mapPoleCapPipelineState_,
        skyboxPipelineState_, polygonPipelineState_, flatShadedPolygonPipelineState_,
        atmospherePipelineState_, modelPipelineState_, modelNormalMapPipelineState_,
        modelImposterPipelineState_, modelAttachmentPipelineState_, polylinePipelineState_,
        polylineExtrusionPipelineState_, labelPipelineState_, labelIconPipelineState_, arCameraPreviewState_,
        arMapTilePipelineState_, arPointPipelineState_, spritePipelineState_;
    std::shared_ptr<GPUSamplerState> fontAtlasSamplerState_, mapTileSamplerState_, modelDiffuseSamplerState_;
    std::shared_ptr<GPUDepthStencilState> noDepthWriteState_, defaultDepthState_, equalDepthState_,
        alwaysNoDepthWriteState_;
    std::shared_ptr<GPUBuffer> cameraUniformBuffer_;
    std::shared_ptr<std::binary_semaphore> semaphore_;
    double time_ = 0;
    double attachmentRotation_ = 0;
};

} // namespace qz
