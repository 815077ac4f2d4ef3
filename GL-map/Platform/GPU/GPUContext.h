#pragma once

#include <memory>
#include <string>

namespace qz {

// Owner of an OpenGL ES 3.1 context. The engine's GL work runs on the thread where it is current.
class GPUContext {
public:
    virtual ~GPUContext() = default;
    virtual bool makeCurrent() = 0;
    virtual void doneCurrent() = 0;
};

// A context with no window: EGL on a surfaceless display, or on the default display with a tiny
// pbuffer. Works on Mesa's software rasteriser and on real GPUs.
class EGLHeadlessContext : public GPUContext {
public:
    // None, with `error` set to one line, when no GL ES 3.1 context can be made.
    static std::unique_ptr<EGLHeadlessContext> create(std::string &error);
    ~EGLHeadlessContext() override;

    bool makeCurrent() override;
    void doneCurrent() override;

private:
    EGLHeadlessContext() = default;

    void *display_ = nullptr;
    void *context_ = nullptr;
    void *surface_ = nullptr;
};

} // namespace qz
