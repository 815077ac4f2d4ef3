/*
 * Wraps the current GL ES context, reads its limits and optional extensions, and creates the other
 * GPU objects. The thread that creates the device is recorded as the GL thread, and later thread
 * checks compare against it. Work from other threads is collected under a mutex until the GL
 * thread calls performDeferredWork(). The looked-up extension functions are shared by the whole
 * process, while the capability flags that tell whether they exist belong to the device.
 */
#include "Platform/GPU/GPUDevice.h"

#include "Platform/GPU/GL.h"
#include "Platform/GPU/GPUBuffer.h"
#include "Platform/GPU/GPUCommandQueue.h"
#include "Platform/GPU/GPUDepthStencilState.h"
#include "Platform/GPU/GPULibrary.h"
#include "Platform/GPU/GPURenderPipelineState.h"
#include "Platform/GPU/GPUSamplerState.h"
#include "Platform/GPU/GPUTexture.h"
#include "Support/Log.h"

#include <EGL/egl.h>
#include <cstdlib>
#include <cstring>

namespace qz {

#ifndef NDEBUG
void qzCheckGLError(const char *what) {
    // GL may hold several error flags and returns one per call, so this loops until none is left;
    // otherwise a later check would report a stale error under the wrong name.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        char line[96];
        std::snprintf(line, sizeof line, "GL error 0x%04x after %s", error, what);
        qzLog(line);
    }
}
#endif

namespace {
PFNGLOBJECTLABELKHRPROC objectLabelFunction = nullptr;
PFNGLCLIPCONTROLEXTPROC clipControlFunction = nullptr;
} // namespace

// Does nothing without the extension. Passing false restores GL's default depth range of -1 to 1,
// and true selects 0 to 1.
void setClipControl(bool reversedDepth) {
    if (clipControlFunction)
        clipControlFunction(GL_LOWER_LEFT_EXT,
                            reversedDepth ? GL_ZERO_TO_ONE_EXT : GL_NEGATIVE_ONE_TO_ONE_EXT);
}

std::shared_ptr<GPUDevice> GPUDevice::createWithCurrentContext() {
    // A null version string means no context is current on this thread.
    const GLubyte *version = glGetString(GL_VERSION);
    if (!version)
        return nullptr;
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Accepts 3.1, 3.2 and higher major versions, and rejects 3.0. Both numbers start at zero, so
    // a context that does not know these queries is rejected too.
    if (major < 3 || (major == 3 && minor < 1))
        return nullptr;

    auto device = std::shared_ptr<GPUDevice>(new GPUDevice());
    device->glThread_ = std::this_thread::get_id();
    GPUCapabilities &caps = device->capabilities_;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &caps.uniformBufferOffsetAlignment);
    glGetIntegerv(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT, &caps.storageBufferOffsetAlignment);
    glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &caps.maxUniformBlockSize);
    glGetIntegerv(GL_MAX_VERTEX_SHADER_STORAGE_BLOCKS, &caps.maxVertexStorageBlocks);
    glGetIntegerv(GL_MAX_SAMPLES, &caps.maxSamples);
    const char *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    if (extensions && std::strstr(extensions, "GL_KHR_debug")) {
        objectLabelFunction =
            reinterpret_cast<PFNGLOBJECTLABELKHRPROC>(eglGetProcAddress("glObjectLabelKHR"));
        // The driver may list the extension and still return no function, so the flag follows the
        // pointer; setObjectLabel() relies on that and calls it without a null check.
        caps.hasDebugLabels = objectLabelFunction != nullptr;
    }
    if (extensions && std::strstr(extensions, "GL_EXT_clip_control") &&
        !std::getenv("QZ_NO_REVERSED_DEPTH")) {
        clipControlFunction =
            reinterpret_cast<PFNGLCLIPCONTROLEXTPROC>(eglGetProcAddress("glClipControlEXT"));
        caps.hasReversedDepth = clipControlFunction != nullptr;
    }
    return device;
}

GPUDevice::~GPUDevice() {
    // Runs what is still queued while GL may be called. On another thread the queue is destroyed
    // without being run.
    if (isGLThread())
        performDeferredWork();
}

std::shared_ptr<GPUBuffer> GPUDevice::newBuffer(std::size_t length, const std::string &label) {
    // The buffer gets a weak reference and does not keep the device alive; once the device is
    // gone, its glBuffer() returns 0.
    return std::make_shared<GPUBuffer>(weak_from_this(), length, nullptr, label);
}

std::shared_ptr<GPUBuffer> GPUDevice::newBuffer(const void *bytes, std::size_t length,
                                                const std::string &label) {
    return std::make_shared<GPUBuffer>(weak_from_this(), length, bytes, label);
}

std::shared_ptr<GPUTexture> GPUDevice::newTexture(const GPUTextureDescriptor &descriptor) {
    return std::make_shared<GPUTexture>(weak_from_this(), descriptor);
}

std::shared_ptr<GPUSamplerState> GPUDevice::newSamplerState(const GPUSamplerDescriptor &descriptor) {
    return std::make_shared<GPUSamplerState>(weak_from_this(), descriptor);
}

std::shared_ptr<GPUDepthStencilState>
GPUDevice::newDepthStencilState(const GPUDepthStencilDescriptor &descriptor) {
    return std::make_shared<GPUDepthStencilState>(descriptor);
}

std::shared_ptr<GPULibrary> GPUDevice::newDefaultLibrary(std::string &error) {
    auto library = GPULibrary::loadDefault(error);
    if (!library)
        return nullptr;
    library->setReversedDepth(capabilities_.hasReversedDepth);
    return std::make_shared<GPULibrary>(std::move(*library));
}

std::shared_ptr<GPURenderPipelineState>
GPUDevice::newRenderPipelineState(const GPURenderPipelineDescriptor &descriptor, std::string &error) {
    if (!isGLThread()) {
        error = "render pipelines are built on the GL thread";
        return nullptr;
    }
    return GPURenderPipelineState::make(shared_from_this(), descriptor, error);
}

std::shared_ptr<GPUCommandQueue> GPUDevice::newCommandQueue() {
    // Unlike buffers and textures, a queue holds the device strongly and keeps it alive.
    return std::make_shared<GPUCommandQueue>(shared_from_this());
}

void GPUDevice::failOffGLThread() {
    qzFatalError("GL called off the thread that owns the context");
}

void GPUDevice::performOnGLThread(std::function<void()> work) {
    // On the GL thread the work runs at once, ahead of anything other threads queued earlier.
    if (isGLThread()) {
        work();
        return;
    }
    std::lock_guard<std::mutex> lock(deferredMutex_);
    deferredWork_.push_back(std::move(work));
}

void GPUDevice::performDeferredWork() {
    assertGLThread();
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(deferredMutex_);
        // Swapping the list out keeps the lock short, so other threads can queue more while the
        // items run. What they add waits for the next call.
        work.swap(deferredWork_);
    }
    for (auto &item : work)
        item();
}

void GPUDevice::setObjectLabel(unsigned identifier, unsigned name, const std::string &label) const {
    if (!capabilities_.hasDebugLabels || label.empty() || !isGLThread())
        return;
    objectLabelFunction(identifier, name, static_cast<GLsizei>(label.size()), label.c_str());
}

} // namespace qz
