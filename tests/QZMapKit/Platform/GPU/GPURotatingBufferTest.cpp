#include "Platform/GPU/GPURotatingBuffer.h"
#include "Platform/GPU/GLTestTarget.h"

#include <cstring>
#include <set>

namespace qz {
namespace {

using GPURotatingBufferTest = GLTestTarget;

TEST_F(GPURotatingBufferTest, CopiesInFlightAreNeverHandedOutAgain) {
    GPURotatingBuffer rotating(device_, 64, "Instances");
    std::vector<std::shared_ptr<GPUCommandBuffer>> inFlight;
    std::set<GPUBuffer *> handedOut;
    // Five frames encoded and not yet finished: every one got a copy of its own.
    for (int frame = 0; frame < 5; ++frame) {
        handedOut.insert(rotating.nextBuffer().get());
        inFlight.push_back(queue_->commandBuffer());
        rotating.useIn(*inFlight.back());
    }
    EXPECT_EQ(handedOut.size(), 5u);
    EXPECT_EQ(rotating.copyCount(), 5u);
    for (auto &commandBuffer : inFlight) {
        commandBuffer->commit();
        commandBuffer->waitUntilCompleted();
    }
    // Once finished, the copies come round again without more being made.
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_TRUE(handedOut.count(rotating.nextBuffer().get()));
    EXPECT_EQ(rotating.copyCount(), 5u);
}

TEST_F(GPURotatingBufferTest, OnlyModifiedRangesAreUploaded) {
    auto positions = floats(fullScreen());
    auto instances = colors({RED, GREEN});
    const auto colorOf = [&](std::size_t instance) {
        return pixel(render([&](GPURenderCommandEncoder &encoder) {
                         encoder.setVertexBuffer(positions, 0, 0);
                         encoder.setVertexBuffer(instances, 0, 2);
                         encoder.drawPrimitives(GPUPrimitiveType::triangle, 0, 3, 1, instance);
                     }),
                     1, 1);
    };
    ASSERT_EQ(colorOf(1), GREEN);
    // Both records written, only the first one declared.
    auto *records = reinterpret_cast<std::uint32_t *>(instances->writableBytes());
    records[0] = pack(YELLOW);
    records[1] = pack(YELLOW);
    instances->didModifyRange(0, 4);
    EXPECT_EQ(colorOf(0), YELLOW);
    EXPECT_EQ(colorOf(1), GREEN);
}

} // namespace
} // namespace qz
