#pragma once

#include "Math/Vector2.h"
#include "Renderer/Mesh.h"

#include <memory>

namespace qz {

class GPUTexture;
class Map;
struct ARFrame;
struct ARPixelPlane;

// The live camera image behind every AR frame: a full-screen quad that turns the frame's luma and
// chroma planes into colour in its shader.
class ARCameraPreview : public Mesh {
public:
    // Four vertices of clip-space x, y and texture u, v.
    static constexpr std::size_t QUAD_FLOATS = 16;

    // The map must have a renderer.
    explicit ARCameraPreview(Map &map);

    const std::shared_ptr<GPUTexture> &textureY() const { return textureY_; }
    const std::shared_ptr<GPUTexture> &textureCbCr() const { return textureCbCr_; }
    bool hasReceivedFirstCameraFrame() const { return hasReceivedFirstCameraFrame_; }

    // Uploads the frame's two planes. A frame without a luma plane and a half-size chroma plane of
    // the expected bytes changes nothing.
    void updateCameraTextures(const ARFrame &frame);
    // Crops the image to fill a viewport of this size (points), as the frame's camera sees it.
    void updateDisplayTransform(const ARFrame &frame, const Vector2 &viewportSize);
    void render(GPURenderCommandEncoder &commandEncoder) override;

private:
    // The plane in `texture`, made anew when its size changes; false for a malformed plane.
    bool upload(const ARPixelPlane &plane, int channels, std::shared_ptr<GPUTexture> &texture);

    Map &map_;
    std::shared_ptr<GPUTexture> textureY_;
    std::shared_ptr<GPUTexture> textureCbCr_;
    bool hasReceivedFirstCameraFrame_ = false;
};

} // namespace qz
