#pragma once

// The one place the engine includes OpenGL ES. Nothing above Platform/GPU/ includes this.
#include <GLES3/gl31.h>
// The extension header needs the core types first.
#include <GLES2/gl2ext.h>

namespace qz {

// Depth from 1 (near) to 0 (far) when the device has clip control; GL's default otherwise.
void setClipControl(bool reversedDepth);

// Debug builds check every call site that matters; release builds cost nothing.
#ifndef NDEBUG
void qzCheckGLError(const char *what);
#define QZ_GL_CHECK(what) ::qz::qzCheckGLError(what)
#else
#define QZ_GL_CHECK(what) ((void)0)
#endif

} // namespace qz
