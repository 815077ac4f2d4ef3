/*
 * Opens an EGL display without a window and makes an OpenGL ES 3.1 context current on the calling
 * thread. create() tries the surfaceless platform before the default display, then picks a config,
 * creates the context and adds a small pbuffer only if the display cannot bind a context without a
 * surface. Each failure returns null with a message, and the destructor releases what was made.
 */
#include "Platform/GPU/GPUContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace qz {

namespace {

EGLDisplay openDisplay() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The entry point belongs to an extension and has to be looked up at run time. If it is
    // absent, or its display does not initialise, the default display is tried.
    if (getPlatformDisplay) {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr))
            return display;
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr))
        return display;
    return EGL_NO_DISPLAY;
}

} // namespace

std::unique_ptr<EGLHeadlessContext> EGLHeadlessContext::create(std::string &error) {
    EGLDisplay display = openDisplay();
    if (display == EGL_NO_DISPLAY) {
        error = "no EGL display could be opened";
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = "EGL has no OpenGL ES support";
        return nullptr;
    }

    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    eglChooseConfig(display, configAttributes, &config, 1, &configCount);

    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    // With no matching config the context is created without one, which also rules out the pbuffer
    // below.
    EGLContext context = eglCreateContext(display, configCount > 0 ? config : EGL_NO_CONFIG_KHR,
                                          EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error = "no OpenGL ES 3.1 context (EGL error " + std::to_string(eglGetError()) + ")";
        return nullptr;
    }

    // Owned from here on, so a failure further down destroys the context through the destructor.
    auto headless = std::unique_ptr<EGLHeadlessContext>(new EGLHeadlessContext());
    headless->display_ = display;
    headless->context_ = context;
    const char *extensions = eglQueryString(display, EGL_EXTENSIONS);
    const bool surfaceless =
        extensions && std::string(extensions).find("EGL_KHR_surfaceless_context") != std::string::npos;
    if (!surfaceless && configCount > 0) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        headless->surface_ = eglCreatePbufferSurface(display, config, pbufferAttributes);
    }
    if (!headless->makeCurrent()) {
        // The EGL error is read before returning, because the destructor's own EGL calls would
        // replace it.
        error =
            "the OpenGL ES context cannot be made current (EGL error " + std::to_string(eglGetError()) + ")";
        return nullptr;
    }
    return headless;
}

EGLHeadlessContext::~EGLHeadlessContext() {
    if (!display_)
        return;
    // Unbinds first, since EGL puts off destroying a context or surface while it is current.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_)
        eglDestroySurface(display_, surface_);
    if (context_)
        eglDestroyContext(display_, context_);
}

bool EGLHeadlessContext::makeCurrent() {
    EGLSurface surface = surface_ ? static_cast<EGLSurface>(surface_) : EGL_NO_SURFACE;
    // A context can be current on one thread at a time, so another thread must call doneCurrent()
    // before this can succeed there.
    return eglMakeCurrent(display_, surface, surface, context_);
}

void EGLHeadlessContext::doneCurrent() {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace qz
