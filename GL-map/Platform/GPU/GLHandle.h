#pragma once

#include <cstdint>
#include <memory>

namespace qz {

class GPUDevice;

enum class GLObjectType { buffer, texture, sampler, program, vertexArray, framebuffer, renderbuffer, sync };

// Owns one GL object of its device's context. Made on the GL thread; dropped on any thread, the
// deletion then waits for the GL thread's next deferred work. A handle whose device is gone lets
// its object go with the context.
class GLHandle {
public:
    GLHandle() = default;
    // Takes ownership of an object made elsewhere (programs, fences).
    GLHandle(std::weak_ptr<GPUDevice> device, GLObjectType type, std::uintptr_t object);
    // GL thread: a new object of a type that GL names with glGen*.
    static GLHandle generate(const std::shared_ptr<GPUDevice> &device, GLObjectType type);
    ~GLHandle() { reset(); }
    GLHandle(GLHandle &&other) noexcept;
    GLHandle &operator=(GLHandle &&other) noexcept;
    GLHandle(const GLHandle &) = delete;
    GLHandle &operator=(const GLHandle &) = delete;

    unsigned name() const { return static_cast<unsigned>(object_); }
    void *sync() const { return reinterpret_cast<void *>(object_); }
    explicit operator bool() const { return object_ != 0; }
    void reset();

private:
    std::weak_ptr<GPUDevice> device_;
    GLObjectType type_ = GLObjectType::buffer;
    std::uintptr_t object_ = 0;
};

// GL thread: whether the GPU has passed `fence` (a sync handle); with `wait`, blocks until it has.
bool isFenceSignalled(const GPUDevice &device, const GLHandle &fence, bool wait);

} // namespace qz
