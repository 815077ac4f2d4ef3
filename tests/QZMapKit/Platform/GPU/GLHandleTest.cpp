/*
 * Covers the rule that GL objects may be released or filled from any thread while the GL calls
 * themselves stay on the thread that owns the context. Work from elsewhere is kept back until the
 * GL thread picks it up, and asking for a raw GL name off that thread stops a debug build.
 */
#include "Platform/GPU/GLHandle.h"
#include "Platform/GPU/GL.h"
#include "Platform/GPU/GLTestTarget.h"
#include "Platform/GPU/GPUTexture.h"

#include <thread>

namespace qz {
namespace {

using GLHandleTest = GLTestTarget;

TEST_F(GLHandleTest, ObjectsDroppedOnAnotherThreadAreDeletedOnTheGLThread) {
    auto buffer = device_->newBuffer(16);
    auto texture = device_->newTexture(GPUTextureDescriptor{});
    // The names are fetched here because glBuffer() must run on the GL thread, and because the
    // handles are gone after the reset.
    const GLuint bufferName = buffer->glBuffer();
    const GLuint textureName = texture->glTexture();
    std::thread([&] {
        buffer.reset();
        texture.reset();
    }).join();
    EXPECT_TRUE(glIsBuffer(bufferName)) << "deletion waits for the GL thread";
    device_->performDeferredWork();
    EXPECT_FALSE(glIsBuffer(bufferName));
    EXPECT_FALSE(glIsTexture(textureName));
}

TEST_F(GLHandleTest, UploadsFromAnotherThreadWaitForTheGLThread) {
    auto texture = device_->newTexture(GPUTextureDescriptor{});
    const std::uint8_t red[] = {255, 0, 0, 255};
    std::thread([&] { texture->replaceRegion(GPURegion::make2D(0, 0, 1, 1), 0, red, 4); }).join();
    std::uint8_t read[4] = {};
    // No explicit performDeferredWork() is needed: reading back must already show the upload that
    // was waiting.
    ASSERT_TRUE(texture->getBytes(read, 4, GPURegion::make2D(0, 0, 1, 1), 0));
    EXPECT_EQ(read[0], 255);
    EXPECT_EQ(read[1], 0);
}

#ifndef NDEBUG
TEST_F(GLHandleTest, GLWorkOffTheGLThreadStopsDebugBuilds) {
    auto buffer = device_->newBuffer(16);
    EXPECT_DEATH(std::thread([&] { buffer->glBuffer(); }).join(), "GL called off the thread");
}
#endif

} // namespace
} // namespace qz
