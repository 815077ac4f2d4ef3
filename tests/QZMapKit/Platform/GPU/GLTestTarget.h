/*
 * Provides the fixture on which the GPU tests draw and read back pixels. The suite setup builds
 * one context, device, queue, drawable and probe pipeline, and the tests share them through static
 * members. A test makes its buffers with the helpers, passes a drawing callback to render(), which
 * encodes, commits and waits, and then looks at single pixels of the returned image. Because the
 * device and queue outlive a single test, counters must be compared as differences.
 */
#pragma once

#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUCommandBuffer.h"
#include "Platform/GPU/GPUCommandQueue.h"
#include "Platform/GPU/GPUDevice.h"
#include "Platform/GPU/GPUDrawable.h"
#include "Platform/GPU/GPULibrary.h"
#include "Platform/GPU/GPURenderCommandEncoder.h"
#include "Platform/GPU/GPURenderPipelineState.h"
#include "Platform/MapSnapshotter.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace qz {

// A small offscreen target on a real GL ES context, with one probe pipeline: positions (vec4) from
// vertex buffer 0, a tint (std140 vec4) from vertex buffer 1 and one packed RGBA8 colour per
// instance from vertex buffer 2. Every pixel a triangle covers takes tint × its instance's colour.
class GLTestTarget : public testing::Test {
protected:
    using RGBA = std::array<std::uint8_t, 4>;

    // Width and height of the target in pixels; tests that sample pixels must stay within 0 to 31.
    static constexpr int SIZE = 32;
    static constexpr RGBA RED{255, 0, 0, 255};
    static constexpr RGBA GREEN{0, 255, 0, 255};
    static constexpr RGBA BLUE{0, 0, 255, 255};
    static constexpr RGBA YELLOW{255, 255, 0, 255};
    static constexpr RGBA WHITE{255, 255, 255, 255};
    static constexpr RGBA BLACK{0, 0, 0, 255};

    static void SetUpTestSuite() {
        std::string error;
        // The snapshotter brings the context; its map stays idle.
        snapshotter_ = MapSnapshotter::create(SIZE, SIZE, error);
        ASSERT_TRUE(snapshotter_) << error;
        device_ = snapshotter_->device();
        queue_ = device_->newCommandQueue();
        drawable_ = std::make_shared<GPUDrawable>(device_, SIZE, SIZE, 1);
        auto defaults = GPULibrary::loadDefault(error);
        ASSERT_TRUE(defaults) << error;
        // The probe shaders use QZ_VERTEX_ID and QZ_INSTANCE_ID without defining them, and the
        // default library's prelude is handed over along with them. They fetch their data from
        // storage buffers by index, so the pipeline needs no vertex layout.
        GPULibrary library({{"probeVertex", R"(
layout(std430, binding = 0) readonly buffer Positions { vec4 positions[]; };
layout(std140, binding = 1) uniform Tint { vec4 tint; };
layout(std430, binding = 2) readonly buffer Instances { uint colors[]; };
layout(location = 0) flat out vec4 vColor;
void main() {
    gl_Position = positions[QZ_VERTEX_ID];
    vColor = tint * unpackUnorm4x8(colors[QZ_INSTANCE_ID]);
})"},
                            {"probeFragment", R"(
layout(location = 0) flat in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor; })"}},
                           defaults->prelude());
        GPURenderPipelineDescriptor descriptor;
        descriptor.label = "Probe";
        descriptor.vertexFunction = library.newFunction("probeVertex");
        descriptor.fragmentFunction = library.newFunction("probeFragment");
        pipeline_ = device_->newRenderPipelineState(descriptor, error);
        ASSERT_TRUE(pipeline_) << error;
    }
    // The order matters. The pipeline, drawable and queue go first, then the deferred work gets
    // its chance to run while the device still exists, and the snapshotter goes last because it
    // brought the context.
    static void TearDownTestSuite() {
        pipeline_.reset();
        drawable_.reset();
        queue_.reset();
        device_->performDeferredWork();
        device_.reset();
        snapshotter_.reset();
    }

    // Puts red in the lowest byte, the order in which unpackUnorm4x8 reads the components; RED
    // becomes 0xFF0000FF. Alpha is widened to unsigned first, as 255 << 24 does not fit in a
    // signed int.
    static std::uint32_t pack(RGBA color) {
        return color[0] | color[1] << 8 | color[2] << 16 | static_cast<std::uint32_t>(color[3]) << 24;
    }
    static std::shared_ptr<GPUBuffer> floats(const std::vector<float> &values) {
        return device_->newBuffer(values.data(), values.size() * sizeof(float));
    }
    // Makes the per-instance buffer for slot 2, with 4 bytes for each colour, so record i starts
    // at byte 4 × i.
    static std::shared_ptr<GPUBuffer> colors(const std::vector<RGBA> &values) {
        std::vector<std::uint32_t> packed;
        for (const RGBA &value : values)
            packed.push_back(pack(value));
        return device_->newBuffer(packed.data(), packed.size() * 4);
    }
    // A triangle covering the whole target, wound counter-clockwise.
    static std::vector<float> fullScreen() { return {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1}; }

    // Encodes a pass with the probe pipeline and the white tint, lets `draw` add to it, and
    // returns the frame.
    template <typename Draw>
    Image render(Draw draw) {
        auto commandBuffer = queue_->commandBuffer();
        auto encoder =
            commandBuffer->renderCommandEncoder(GPURenderPassDescriptor{drawable_, {0, 0, 0, 1}, 1.0});
        encoder->setRenderPipelineState(pipeline_);
        const float white[] = {1, 1, 1, 1};
        encoder->setVertexBytes(white, sizeof white, 1);
        // Runs after the defaults are set, so the callback can replace the tint or the pipeline
        // for its own draws.
        draw(*encoder);
        encoder->endEncoding();
        commandBuffer->presentDrawable(drawable_);
        commandBuffer->commit();
        // The pixels are read right after this, so the GPU must have finished the frame.
        commandBuffer->waitUntilCompleted();
        return *drawable_->readPixels();
    }
    // Rows are stored one after another with 4 bytes per pixel: in an image 32 wide, (16, 16)
    // starts at byte (16 × 32 + 16) × 4 = 2112. The coordinates are not checked and must lie
    // inside the image.
    static RGBA pixel(const Image &image, int x, int y) {
        const std::uint8_t *p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // Set once per suite and released in TearDownTestSuite, so changes a test makes to these
    // objects are seen by the tests after it.
    static inline std::unique_ptr<MapSnapshotter> snapshotter_;
    static inline std::shared_ptr<GPUDevice> device_;
    static inline std::shared_ptr<GPUCommandQueue> queue_;
    static inline std::shared_ptr<GPUDrawable> drawable_;
    static inline std::shared_ptr<GPURenderPipelineState> pipeline_;
};

} // namespace qz
