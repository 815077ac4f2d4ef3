/*
 * Ties a GL object to a handle that deletes it through the device's performOnGLThread(). The
 * handle knows its device only weakly: it does not keep the device alive, and once the device is
 * gone it just forgets the object. An object of 0 means the handle is empty, and moving or
 * resetting leaves 0 behind, so each object is handed over for deletion once.
 */
#include "Platform/GPU/GLHandle.h"

#include "Platform/GPU/GL.h"
#include "Platform/GPU/GPUDevice.h"
#include "Support/Log.h"

#include <utility>

namespace qz {

namespace {

void deleteObject(GLObjectType type, std::uintptr_t object) {
    // Fences are pointers while the other kinds are integer names, so the handle stores a
    // pointer-sized integer. This narrowed name must not be used for a fence.
    const auto name = static_cast<GLuint>(object);
    switch (type) {
    case GLObjectType::buffer:
        glDeleteBuffers(1, &name);
        break;
    case GLObjectType::texture:
        glDeleteTextures(1, &name);
        break;
    case GLObjectType::sampler:
        glDeleteSamplers(1, &name);
        break;
    case GLObjectType::program:
        glDeleteProgram(name);
        break;
    case GLObjectType::vertexArray:
        glDeleteVertexArrays(1, &name);
        break;
    case GLObjectType::framebuffer:
        glDeleteFramebuffers(1, &name);
        break;
    case GLObjectType::renderbuffer:
        glDeleteRenderbuffers(1, &name);
        break;
    case GLObjectType::sync:
        glDeleteSync(reinterpret_cast<GLsync>(object));
        break;
    }
}

GLuint generateName(GLObjectType type) {
    GLuint name = 0;
    switch (type) {
    case GLObjectType::buffer:
        glGenBuffers(1, &name);
        break;
    case GLObjectType::texture:
        glGenTextures(1, &name);
        break;
    case GLObjectType::sampler:
        glGenSamplers(1, &name);
        break;
    case GLObjectType::vertexArray:
        glGenVertexArrays(1, &name);
        break;
    case GLObjectType::framebuffer:
        glGenFramebuffers(1, &name);
        break;
    case GLObjectType::renderbuffer:
        glGenRenderbuffers(1, &name);
        break;
    case GLObjectType::program:
    case GLObjectType::sync:
        qzFatalError("programs and fences are made by their own calls");
    }
    return name;
}

} // namespace

GLHandle::GLHandle(std::weak_ptr<GPUDevice> device, GLObjectType type, std::uintptr_t object)
    : device_(std::move(device)), type_(type), object_(object) {}

GLHandle GLHandle::generate(const std::shared_ptr<GPUDevice> &device, GLObjectType type) {
    // GL calls act on the context current on the calling thread, so the name has to be made there.
    device->assertGLThread();
    return GLHandle(device, type, generateName(type));
}

GLHandle::GLHandle(GLHandle &&other) noexcept
    : device_(std::move(other.device_)), type_(other.type_), object_(std::exchange(other.object_, 0)) {}

GLHandle &GLHandle::operator=(GLHandle &&other) noexcept {
    // Without this test a move onto itself would delete the object it should keep.
    if (this != &other) {
        reset();
        device_ = std::move(other.device_);
        type_ = other.type_;
        object_ = std::exchange(other.object_, 0);
    }
    return *this;
}

void GLHandle::reset() {
    if (object_ == 0)
        return;
    // Cleared first, so a second reset() finds nothing to do.
    const std::uintptr_t object = std::exchange(object_, 0);
    // The task copies the type and object instead of using this handle, which may be gone when it
    // runs.
    if (auto device = device_.lock())
        device->performOnGLThread([type = type_, object] { deleteObject(type, object); });
}

bool isFenceSignalled(const GPUDevice &device, const GLHandle &fence, bool wait) {
    device.assertGLThread();
    const auto sync = static_cast<GLsync>(fence.sync());
    GLenum result = GL_TIMEOUT_EXPIRED;
    if (wait) {
        // Client waits take no infinite timeout; wait in one-second slices instead.
        do {
            // The flush sends the fence to the GPU; left in an unflushed command buffer it might
            // not be signalled, and the loop would not end.
            result = glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
        } while (result == GL_TIMEOUT_EXPIRED);
    } else {
        // A zero timeout only asks for the present state, and nothing is flushed here.
        result = glClientWaitSync(sync, 0, 0);
    }
    // A failed wait counts as signalled too, so a caller polling for true is not stuck on it. True
    // is therefore no proof that the GPU reached the fence.
    return result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED || result == GL_WAIT_FAILED;
}

} // namespace qz
