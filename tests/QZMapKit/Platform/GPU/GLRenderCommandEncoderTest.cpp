/*
 * Renders small frames through the GL encoder and judges them by their pixels and by the queue's
 * counters. The pixels show that culling, inline bytes, buffer offsets and base indices reach the
 * shader correctly; the counters show that the encoder does not copy data or set state again
 * without need. Counter checks compare a value taken before and after the work, since the queue
 * and its statistics are shared by the whole suite.
 */
#include "Platform/GPU/GLRenderCommandEncoder.h"
#include "Platform/GPU/GLTestTarget.h"
#include "Platform/GPU/GPUSamplerState.h"
#include "Platform/GPU/GPUTexture.h"

#include <cstring>

namespace qz {
namespace {

using GLRenderCommandEncoderTest = GLTestTarget;

TEST_F(GLRenderCommandEncoderTest, WireframeKeepsTheCullMode) {
    // Left: a counter-clockwise triangle; right: a clockwise one.
    auto positions = floats({-0.9f, -0.9f, 0, 1, -0.1f, -0.9f, 0, 1, -0.5f, 0.9f,  0, 1, //
                             0.1f,  -0.9f, 0, 1, 0.5f,  0.9f,  0, 1, 0.9f,  -0.9f, 0, 1});
    auto white = colors({WHITE});
    // Tells which half of the frame has been drawn on. The background is black and the triangles
    // are white, so any red above 0 counts; with SIZE 32, columns 0 to 15 are the left half and 16
    // to 31 the right.
    auto litHalves = [](const Image &image) {
        std::array<bool, 2> lit{false, false};
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x)
                if (pixel(image, x, y)[0] > 0)
                    lit[x >= SIZE / 2] = true;
        return lit;
    };
    struct Case {
        GPUCullMode cull;
        GPUWinding front;
        std::array<bool, 2> lit;
    };
    // With counter-clockwise as front, the left triangle faces the viewer, so culling the back
    // leaves {true, false}. The last case turns the winding round, which makes the left triangle
    // the back one and leaves {false, true}.
    const Case cases[] = {{GPUCullMode::none, GPUWinding::counterClockwise, {true, true}},
                          {GPUCullMode::back, GPUWinding::counterClockwise, {true, false}},
                          {GPUCullMode::front, GPUWinding::counterClockwise, {false, true}},
                          {GPUCullMode::back, GPUWinding::clockwise, {false, true}}};
    for (const Case &c : cases) {
        // Both draw calls must give the same picture, as each has to turn triangles into lines
        // while still honouring the cull mode.
        for (bool indexed : {false, true}) {
            const std::uint16_t indices[] = {0, 1, 2, 3, 4, 5};
            auto indexBuffer = device_->newBuffer(indices, sizeof indices);
            const Image image = render([&](GPURenderCommandEncoder &encoder) {
                encoder.setTriangleFillMode(GPUTriangleFillMode::lines);
                encoder.setFrontFacingWinding(c.front);
                encoder.setCullMode(c.cull);
                encoder.setVertexBuffer(positions, 0, 0);
                encoder.setVertexBuffer(white, 0, 2);
                if (indexed)
                    encoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, 6, GPUIndexType::uint16,
                                                  indexBuffer, 0);
                else
                    encoder.drawPrimitives(GPUPrimitiveType::triangle, 0, 6);
            });
            EXPECT_EQ(litHalves(image), c.lit) << "cull " << static_cast<int>(c.cull) << ", front "
                                               << static_cast<int>(c.front) << ", indexed " << indexed;
        }
    }
}

TEST_F(GLRenderCommandEncoderTest, InlineBytesSurviveTheStreamRingWrapping) {
    auto positions = floats(fullScreen());
    auto white = colors({WHITE});
    const float red[] = {1, 0, 0, 1};
    std::vector<std::uint8_t> filler(GLRenderCommandEncoder::MAX_INLINE_BYTES, 7);
    const std::uint64_t streamedBefore = queue_->statistics().copiedBytes;
    const Image image = render([&](GPURenderCommandEncoder &encoder) {
        // Replaces the white tint that render() put in slot 1. These 16 bytes are written before
        // the flood and read by the draw after it, so they are lost if the ring overwrites them
        // without the encoder noticing.
        encoder.setVertexBytes(red, sizeof red, 1);
        // More than the whole ring through another slot, as a frame with many small draws would.
        for (std::size_t streamed = 0; streamed <= 5 * GPUStreamRing::SEGMENT_SIZE;
             streamed += filler.size()) {
            // Makes each block differ from the one before, or the encoder could skip it as a
            // repeat. The value wraps after 255, which does no harm because neighbours still
            // differ.
            filler[0] = static_cast<std::uint8_t>(streamed / filler.size());
            // Slot 3 is not read by the probe shaders, so this traffic can affect the picture only
            // by disturbing slot 1.
            encoder.setVertexBytes(filler.data(), filler.size(), 3);
        }
        encoder.setVertexBuffer(positions, 0, 0);
        encoder.setVertexBuffer(white, 0, 2);
        encoder.drawPrimitives(GPUPrimitiveType::triangle, 0, 3);
    });
    EXPECT_EQ(pixel(image, SIZE / 2, SIZE / 2), RED);
    // Guards the test itself: if the filler had not really been streamed, the red pixel would
    // prove nothing.
    EXPECT_GT(queue_->statistics().copiedBytes - streamedBefore, 5 * GPUStreamRing::SEGMENT_SIZE);
}

TEST_F(GLRenderCommandEncoderTest, RepeatedInlineBytesAreStreamedOnce) {
    auto positions = floats(fullScreen());
    auto white = colors({WHITE});
    const float green[] = {0, 1, 0, 1};
    std::uint64_t streamed = 0;
    const Image image = render([&](GPURenderCommandEncoder &encoder) {
        encoder.setVertexBuffer(positions, 0, 0);
        encoder.setVertexBuffer(white, 0, 2);
        // Taken inside the pass, after render() has streamed its own white tint, so the difference
        // holds the green bytes alone.
        const std::uint64_t before = queue_->statistics().copiedBytes;
        for (int draw = 0; draw < 5; ++draw) {
            encoder.setVertexBytes(green, sizeof green, 1);
            encoder.drawPrimitives(GPUPrimitiveType::triangle, 0, 3);
        }
        streamed = queue_->statistics().copiedBytes - before;
    });
    EXPECT_EQ(pixel(image, 3, 3), GREEN);
    // Five identical calls cost 16 bytes, not 5 × 16 = 80.
    EXPECT_EQ(streamed, sizeof green);
}

TEST_F(GLRenderCommandEncoderTest, UnalignedOffsetsAreCopiedOncePerBufferVersion) {
    auto positions = floats(fullScreen());
    auto instances = colors({BLUE, RED, GREEN});
    std::uint64_t copiedFirst = 0, copiedRepeated = 0;
    const auto draw = [&](GPURenderCommandEncoder &encoder) {
        encoder.setVertexBuffer(positions, 0, 0);
        // One record in: instance 0 reads the second colour.
        encoder.setVertexBuffer(instances, 4, 2);
        encoder.drawPrimitives(GPUPrimitiveType::triangle, 0, 3);
    };
    Image image = render([&](GPURenderCommandEncoder &encoder) {
        // Measured from here to leave out the tint that render() streams before calling this
        // block.
        const std::uint64_t start = queue_->statistics().copiedBytes;
        draw(encoder);
        copiedFirst = queue_->statistics().copiedBytes - start;
        for (int repeat = 0; repeat < 5; ++repeat)
            draw(encoder);
        copiedRepeated = queue_->statistics().copiedBytes - start - copiedFirst;
    });
    EXPECT_EQ(pixel(image, 5, 5), RED);
    // The buffer holds three 4-byte records, 12 bytes in all; starting at offset 4 leaves 8 to
    // copy.
    EXPECT_LE(copiedFirst, 8u) << "the tail of the buffer, and only once";
    EXPECT_EQ(copiedRepeated, 0u);

    // A new version of the buffer is copied again.
    std::uint32_t *records = static_cast<std::uint32_t *>(instances->contents());
    // Record 1 is the one that instance 0 reads through the 4-byte offset. A copy kept from the
    // first frame would still show red.
    records[1] = pack(GREEN);
    image = render(draw);
    EXPECT_EQ(pixel(image, 5, 5), GREEN);
}

TEST_F(GLRenderCommandEncoderTest, DrawsStartAtTheirBaseInstanceAndBaseVertex) {
    // Three vertices far outside the target, then a full-screen triangle.
    std::vector<float> vertices = {5, 5, 0, 1, 6, 5, 0, 1, 5, 6, 0, 1};
    for (float value : fullScreen())
        vertices.push_back(value);
    auto positions = floats(vertices);
    auto instances = colors({RED, GREEN, BLUE});
    const std::uint32_t indices[] = {0, 1, 2};
    auto indexBuffer = device_->newBuffer(indices, sizeof indices);
    struct Case {
        std::size_t baseInstance;
        std::ptrdiff_t baseVertex;
        bool indexed;
        RGBA expected;
    };
    // A base vertex of 3 turns indices 0, 1, 2 into vertices 3, 4, 5, the full-screen triangle; a
    // base of 0 picks the one outside the target and leaves the black background. The base
    // instance selects the colour, so 2 gives blue. Draws without indices start at vertex 3
    // directly and ignore the baseVertex column.
    const Case cases[] = {{0, 3, true, RED},   {1, 3, true, GREEN},  {2, 3, true, BLUE},
                          {2, 0, true, BLACK}, {1, 0, false, GREEN}, {2, 0, false, BLUE}};
    for (const Case &c : cases) {
        const Image image = render([&](GPURenderCommandEncoder &encoder) {
            encoder.setVertexBuffer(positions, 0, 0);
            encoder.setVertexBuffer(instances, 0, 2);
            if (c.indexed)
                encoder.drawIndexedPrimitives(GPUPrimitiveType::triangle, 3, GPUIndexType::uint32,
                                              indexBuffer, 0, 1, c.baseVertex, c.baseInstance);
            else
                encoder.drawPrimitives(GPUPrimitiveType::triangle, 3, 3, 1, c.baseInstance);
        });
        EXPECT_EQ(pixel(image, 4, 4), c.expected)
            << "base instance " << c.baseInstance << ", base vertex " << c.baseVertex;
    }
}

TEST_F(GLRenderCommandEncoderTest, RedundantStateNeverReachesTheDriver) {
    auto positions = floats(fullScreen());
    auto white = colors({WHITE});
    GPUTextureDescriptor textureDescriptor;
    auto textureA = device_->newTexture(textureDescriptor);
    auto textureB = device_->newTexture(textureDescriptor);
    auto sampler = device_->newSamplerState(GPUSamplerDescriptor{});
    auto depth = device_->newDepthStencilState(GPUDepthStencilDescriptor{GPUCompareFunction::less, true, {}});
    // State calls made by the first draw, by ten identical draws after it, and on average by each
    // draw that switches the texture.
    struct Counts {
        std::uint64_t first, repeated, perTextureChange;
    } counts{};
    render([&](GPURenderCommandEncoder &encoder) {
        // Everything a tile sets before its draw.
        auto drawLikeATile = [&](const std::shared_ptr<GPUTexture> &texture) {
            encoder.setFrontFacingWinding(GPUWinding::counterClockwise);
            encoder.setCullMode(GPUCullMode::back);
            encoder.setDepthStencilState(depth);
            encoder.setRenderPipelineState(pipeline_);
            encoder.setVertexBuffer(positions, 0, 0);
            encoder.setVertexBuffer(white, 0, 2);
            encoder.setFragmentTexture(texture, 0);
            encoder.setFragmentSamplerState(sampler, 0);
            encoder.drawPrimitives(GPUPrimitiveType::triangle, 0, 3);
        };
        const auto calls = [] {
            return queue_->statistics().stateCalls;
        };
        std::uint64_t start = calls();
        // Sets the state for the first time in this pass, so some calls must get through. A count
        // of 0 here would mean that the counter does not work and the later zero says nothing.
        drawLikeATile(textureA);
        counts.first = calls() - start;
        start = calls();
        for (int i = 0; i < 10; ++i)
            drawLikeATile(textureA);
        counts.repeated = calls() - start;
        start = calls();
        // The previous draw used textureA, and i = 0 starts with textureB, so each of the ten
        // draws really changes the texture: 10 calls / 10 draws = 1.
        for (int i = 0; i < 10; ++i)
            drawLikeATile(i % 2 ? textureA : textureB);
        counts.perTextureChange = (calls() - start) / 10;
    });
    EXPECT_GT(counts.first, 0u);
    EXPECT_EQ(counts.repeated, 0u);
    EXPECT_EQ(counts.perTextureChange, 1u) << "one texture bind per draw, nothing else";
}

} // namespace
} // namespace qz
